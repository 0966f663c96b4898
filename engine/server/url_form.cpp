/*
 * Splits form text into pairs and undoes the escapes in both halves. ParseUrlEncoded cuts at '&'
 * and then at the first '=' before DecodeComponent runs, so an escaped "%26" or "%3D" ends up as
 * data, not as a separator. The pairs collect in the caller's map, which is not cleared first, and
 * FormField looks them up.
 */
#include "engine/server/url_form.h"

namespace vl {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool DecodeComponent(const std::string& text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
      continue;
    }
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    // A cut-off escape such as "%4" yields -1 just like a non-hex digit. "%2F" yields 2 and 15,
    // hence byte 47.
    const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

bool ParseUrlEncoded(const std::string& text, std::map<std::string, std::string>& fields) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    // After the last piece this is size + 1, which ends the loop.
    start = end + 1;
    if (piece.empty()) continue;
    const size_t eq = piece.find('=');
    std::string key, value;
    if (!DecodeComponent(piece.substr(0, eq), key)) return false;
    // "a=b=c" gives key "a" with value "b=c"; a piece without '=' becomes a key with an empty
    // value. On failure, pairs added earlier stay in fields.
    if (eq != std::string::npos && !DecodeComponent(piece.substr(eq + 1), value)) return false;
    fields.emplace(std::move(key), std::move(value));
  }
  return true;
}

std::string FormField(const std::map<std::string, std::string>& fields, const std::string& key) {
  auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

}  // namespace vl
