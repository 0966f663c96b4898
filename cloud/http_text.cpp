#include "cloud/http_text.h"

namespace vl {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string EscapeComponent(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    if (IsUnreserved(c)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
  }
  return out;
}

std::string EncodeFormFields(const ParamMap& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    out += EscapeComponent(key);
    out += '=';
    out += EscapeComponent(value);
    out += '&';
  }
  return out;
}

std::string AppendQuery(const ParamMap* params, const std::string& url) {
  if (!params || params->empty()) return url;
  const char joiner = url.find('?') == std::string::npos ? '?' : '&';
  return url + joiner + EncodeFormFields(*params);
}

std::vector<std::string> BuildHeaderList(const ParamMap& headers) {
  std::vector<std::string> lines;
  lines.reserve(headers.size());
  for (const auto& [key, value] : headers) lines.push_back(key + ":" + value);
  return lines;
}

}  // namespace vl
