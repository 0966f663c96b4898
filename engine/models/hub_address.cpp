#include "engine/models/hub_address.h"

#include <cctype>
#include <cstdlib>

namespace vl {

const char kDefaultHubEndpoint[] = "https://huggingface.co";

namespace {

// Hub names use letters, digits, '-', '_', '.' per path part.
bool SafePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (!std::isalnum(u) && c != '-' && c != '_' && c != '.') return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string HubEndpoint() {
  const char* env = std::getenv("HF_ENDPOINT");
  std::string e = (env && *env) ? env : kDefaultHubEndpoint;
  while (!e.empty() && e.back() == '/') e.pop_back();
  return e;
}

bool IsUsableEndpoint(const std::string& endpoint) {
  for (const char* scheme : {"http://", "https://"}) {
    const std::string s = scheme;
    if (endpoint.rfind(s, 0) == 0 && endpoint.size() > s.size()) return true;
  }
  return false;
}

std::string HubFileUrl(const std::string& endpoint, const std::string& repository, const std::string& file) {
  if (!IsUsableEndpoint(endpoint) || !SafePath(repository) || !SafePath(file)) return "";
  std::string base = endpoint;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + repository + "/resolve/main/" + file;
}

}  // namespace vl
