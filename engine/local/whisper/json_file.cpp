#include "engine/local/whisper/json_file.h"

#include <fstream>
#include <memory>
#include <sstream>

#include <json/reader.h>

namespace vl {

bool ReadJsonFile(const std::string& path, Json::Value* out, std::string* reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *reason = path + " is missing";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errs;
  if (!reader->parse(s.data(), s.data() + s.size(), out, &errs) || !out->isObject()) {
    *reason = path + " is not valid JSON (incomplete or corrupt)";
    return false;
  }
  return true;
}

}  // namespace vl
