/*
 * Runs jsoncpp's reader over the text and turns a syntax error, a thrown exception or a non-object
 * top level into the same false.
 */
#include "engine/server/json_document.h"

#include <json/reader.h>

#include <memory>

namespace vl {

bool ParseJsonObject(const std::string& text, Json::Value& doc) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["stackLimit"] = 64;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &doc, &errors)) return false;
  } catch (const std::exception&) {
    return false;  // jsoncpp throws past its nesting limit
  }
  // Arrays and scalars parse too, so doc may be filled although the result is false.
  return doc.isObject();
}

}  // namespace vl
