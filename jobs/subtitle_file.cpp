/*
 * Writes a text to a file in one go, replacing what was there, and reports the first failed step
 * as a message.
 */
#include "jobs/subtitle_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "support/file_error.h"

namespace vl {
namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

std::string WriteSubtitleFile(const std::string& path, const std::string& body) {
  std::unique_ptr<FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
  int err = out ? 0 : errno;
  if (out && std::fwrite(body.data(), 1, body.size(), out.get()) != body.size()) err = errno;
  // Buffered bytes may reach the disk only here, so the close is checked too; release keeps the
  // deleter from closing twice.
  if (out && std::fclose(out.release()) != 0 && err == 0) err = errno;
  if (err == 0) return "";
  return "the subtitles could not be written: " + DescribeFileError(err, path, FileAction::kWrite);
}

}  // namespace vl
