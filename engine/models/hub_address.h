#pragma once
// Where a model file is fetched from: "<endpoint>/<repository>/resolve/main/<file>",
// the endpoint being $HF_ENDPOINT (a mirror, as the hub's own tools honour
// it) or the public hub.
#include <string>

namespace vl {

extern const char kDefaultHubEndpoint[];  // "https://huggingface.co"

// $HF_ENDPOINT, or the default when unset or empty, as the program's one
// address rule reads it (scheme in any letter case, plain http only to
// loopback) and without trailing '/'; an unusable one as it was given.
std::string HubEndpoint();
// Why $HF_ENDPOINT cannot be used, quoting it as given; "" when it can.
std::string HubEndpointProblem();

// True for an address the rule accepts: http:// or https:// with a host.
bool IsUsableEndpoint(const std::string& endpoint);

// The download address; empty when the repository or file name could leave
// its place in the path (empty parts, "..", characters outside the hub's
// names).
std::string HubFileUrl(const std::string& endpoint, const std::string& repository, const std::string& file);

}  // namespace vl
