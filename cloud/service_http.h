#pragma once
// GET requests to the program's own update service.
#include <atomic>
#include <string>

namespace vl {

class ServiceHttp {
 public:
  // GET of url as it is: connect limit 8 s, whole transfer 10 s, TLS
  // verified, reply capped at 64 MiB. Returns libcurl's result code. A set
  // `stop` ends the transfer within about a second.
  int Fetch(const std::string& url, std::string& response, const std::atomic<bool>* stop = nullptr) const;
};

}  // namespace vl
