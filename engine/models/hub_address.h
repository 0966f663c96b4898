#pragma once
// Where a model file is fetched from: "<endpoint>/<repository>/resolve/main/<file>",
// the endpoint being $HF_ENDPOINT (a mirror, as the hub's own tools honour
// it) or the public hub.
#include <string>

namespace vl {

extern const char kDefaultHubEndpoint[];  // "https://huggingface.co"

// $HF_ENDPOINT without trailing '/', or the default when unset or empty.
std::string HubEndpoint();

// True for an http:// or https:// address with a host.
bool IsUsableEndpoint(const std::string& endpoint);

// The download address; empty when the repository or file name could leave
// its place in the path (empty parts, "..", characters outside the hub's
// names).
std::string HubFileUrl(const std::string& endpoint, const std::string& repository, const std::string& file);

}  // namespace vl
