/*
 * Builds download addresses from an endpoint, a repository and a file name. The endpoint is read
 * from the environment on each call, with the built-in address as fallback, and judged by
 * CheckWebAddress. Repository and file are checked part by part before they are joined to it, and
 * a refusal shows as an empty address.
 */
#include "engine/models/hub_address.h"

#include <cctype>
#include <cstdlib>

#include "cloud/web_address.h"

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
    // "a//b" gives an empty part here.
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (!std::isalnum(u) && c != '-' && c != '_' && c != '.') return false;
    }
    start = end + 1;
  }
  return true;
}

std::string GivenEndpoint() {
  const char* env = std::getenv("HF_ENDPOINT");
  return (env && *env) ? env : kDefaultHubEndpoint;
}

}  // namespace

std::string HubEndpoint() {
  const std::string given = GivenEndpoint();
  const WebAddress checked = CheckWebAddress(given, "HF_ENDPOINT");
  // Handed back unchanged, so HubFileUrl refuses it too and returns an empty address.
  if (!checked.problem.empty()) return given;
  std::string e = checked.url;
  while (!e.empty() && e.back() == '/') e.pop_back();
  return e;
}

std::string HubEndpointProblem() { return CheckWebAddress(GivenEndpoint(), "HF_ENDPOINT").problem; }

bool IsUsableEndpoint(const std::string& endpoint) { return CheckWebAddress(endpoint, "").problem.empty(); }

std::string HubFileUrl(const std::string& endpoint, const std::string& repository, const std::string& file) {
  if (!IsUsableEndpoint(endpoint) || !SafePath(repository) || !SafePath(file)) return "";
  // The endpoint may come straight from a caller, so its trailing slashes are cut here as well.
  std::string base = endpoint;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + repository + "/resolve/main/" + file;
}

}  // namespace vl
