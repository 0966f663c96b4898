#pragma once
// Text pieces of the service's requests: percent-encoding, form bodies, query
// strings and header lines. Every map is walked in ascending byte order of
// its keys, so request texts list their entries in that order.
#include <map>
#include <string>
#include <vector>

namespace vl {

using ParamMap = std::map<std::string, std::string>;

// Percent-encoding: A-Z a-z 0-9 - . _ ~ stay, every other byte becomes "%XX"
// with upper-case hexadecimal digits.
std::string EscapeComponent(const std::string& bytes);

// "key=value&" for every entry, both sides escaped; "" for an empty map.
std::string EncodeFormFields(const ParamMap& fields);

// url + ("?" or "&") + EncodeFormFields(params); url unchanged for no params.
std::string AppendQuery(const ParamMap* params, const std::string& url);

// "Key:Value" per entry, no blank after the colon.
std::vector<std::string> BuildHeaderList(const ParamMap& headers);

}  // namespace vl
