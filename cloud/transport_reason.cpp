#include "cloud/transport_reason.h"

#include <curl/curl.h>

namespace vl {

const char kCredentialsRefused[] = "the service refused the API key or secret key";

std::string TransportFailureReason(int curlCode) {
  switch (curlCode) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case 51:  // the peer-verification code of older libcurl releases
      return "the service's TLS certificate was not trusted";
    case CURLE_SSL_CACERT_BADFILE:
      return "the file of trusted certificate authorities could not be read";
    case CURLE_SSL_CONNECT_ERROR:
      return "the TLS handshake with the service failed";
    case CURLE_SSL_CERTPROBLEM:
      return "the local client certificate could not be used";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "the service address uses a scheme other than http or https";
    case CURLE_URL_MALFORMAT:
      return "the service address is not a valid URL";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "the service's host name could not be resolved";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "the proxy's host name could not be resolved";
    case CURLE_COULDNT_CONNECT:
      return "the service could not be reached (connection refused or no route)";
    case CURLE_OPERATION_TIMEDOUT:
      return "the service did not answer in time";
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return "the connection to the service was cut";
    case CURLE_PARTIAL_FILE:
      return "the service's reply was cut short";
    case CURLE_WRITE_ERROR:
      return "the service's reply was larger than any reply it should send";
    case CURLE_ABORTED_BY_CALLBACK:
      return "stopped";
    case CURLE_OUT_OF_MEMORY:
      return "out of memory while talking to the service";
    default:
      return "network failure talking to the service (libcurl error " + std::to_string(curlCode) + ")";
  }
}

}  // namespace vl
