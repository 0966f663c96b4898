#pragma once
// The one rule for every web address the program is given (the speech
// service's, the model hub's, the update service's, the crash-log form's):
// an http or https scheme in any letter case, a host, and plain http only
// to a loopback host; any other host is reached over https.
#include <string>

namespace vl {

struct WebAddress {
  std::string url;      // as it is used: scheme in lower case, https unless loopback; "" when refused
  std::string problem;  // "" when usable; else why, quoting what was given
};

// `name` says where the address came from in the message ("HF_ENDPOINT",
// "UpdateUrl").
WebAddress CheckWebAddress(const std::string& given, const std::string& name);

}  // namespace vl
