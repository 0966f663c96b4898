#include "engine/local/whisper/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include <json/reader.h>

#include "support/fd.h"

namespace vl {
namespace {

// The largest model file read this way is a tokenizer.json of under 3 MB;
// nesting in them is a handful of levels. Anything far beyond is no model
// file, and jsoncpp's own nesting limit is deep enough to overflow a
// worker's stack before it throws.
constexpr off_t kMaxJsonBytes = 64 << 20;
constexpr int kMaxJsonDepth = 64;

std::string NotJson(const std::string& path) { return path + " is not valid JSON (incomplete or corrupt)"; }

}  // namespace

bool ParseJsonText(const std::string& text, Json::Value* out) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["stackLimit"] = kMaxJsonDepth;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errs;
  try {
    return reader->parse(text.data(), text.data() + text.size(), out, &errs);
  } catch (const std::exception&) {
    return false;  // jsoncpp throws past its nesting limit
  }
}

bool ReadJsonFile(const std::string& path, Json::Value* out, std::string* reason) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    *reason = errno == ENOENT ? path + " is missing" : "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = path + " is not a plain file";
    return false;
  }
  if (st.st_size > kMaxJsonBytes) {
    *reason = path + " is too large to be a model's settings (" + std::to_string(st.st_size) + " bytes)";
    return false;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd.get(), &text[got], text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  if (!ParseJsonText(text, out) || !out->isObject()) {
    *reason = NotJson(path);
    return false;
  }
  return true;
}

}  // namespace vl
