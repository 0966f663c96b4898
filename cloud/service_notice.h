#pragma once
// The notice a worker shows when the speech service gives up on a segment
// or a chunk: it says which of three things happened, so the user knows
// whether to check the keys, the network, or wait for the service. The
// details stay in the item's reason.
#include "model/prompter.h"

namespace vl {

enum class ServiceFailure {
  kKeysRefused,   // the service refused the API key or secret key
  kUnreachable,   // no connection, no answer in time, or the connection cut
  kServiceError,  // the service answered but did not do the work
};

// Which of them a libcurl result code other than 0 is: a certificate, an
// address or a reply that is not what it should be is the service's
// matter, not the network's.
ServiceFailure TransportFailureKind(int curlCode);

TipText ServiceFailureNotice(ServiceFailure failure);

// The notice of an unreachable service.
TipText NetworkNotice();

// A notice of two lines with the one button "确定".
TipText OneButtonNotice(const char* line1, const char* line2);

}  // namespace vl
