#pragma once
// Plain words for why a transfer to the speech service failed, shared by
// synthesis and recognition, so the user learns what happened (an untrusted
// certificate is no "network failure").
#include <string>

namespace vl {

// The reason for a libcurl result code other than 0.
std::string TransportFailureReason(int curlCode);

// The token request was answered with a refusal of the credentials.
extern const char kCredentialsRefused[];  // "the service refused the API key or secret key"

}  // namespace vl
