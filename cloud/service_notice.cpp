/*
 * Sorts libcurl codes into kinds of failure and builds the two-line notice for each kind.
 */
#include "cloud/service_notice.h"

#include <curl/curl.h>

namespace vl {

TipText OneButtonNotice(const char* line1, const char* line2) {
  TipText tip;
  tip.title = "提示";
  tip.line1 = line1;
  tip.line2 = line2;
  tip.okText = "确定";
  tip.cancelText = "确定";
  tip.mode = 1;
  return tip;
}

ServiceFailure TransportFailureKind(int curlCode) {
  switch (curlCode) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case 51:  // the peer-verification code of older libcurl releases
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    // LocalTransfer ends an over-large reply with this code, so the service did answer.
    case CURLE_WRITE_ERROR:
      return ServiceFailure::kServiceError;
    default:
      // Codes not listed land here, and 0 would too: call this only for a failed transfer.
      return ServiceFailure::kUnreachable;
  }
}

TipText ServiceFailureNotice(ServiceFailure failure) {
  switch (failure) {
    case ServiceFailure::kKeysRefused:
      return OneButtonNotice("云端服务拒绝了账号的 APIKey 或 SecretKey，", "请检查设置文件中的密钥后重试。");
    case ServiceFailure::kUnreachable:
      // Leaves the switch for the NetworkNotice below, which also serves a value outside the
      // enumerators.
      break;
    case ServiceFailure::kServiceError:
      return OneButtonNotice("云端服务出错，未能完成转换，", "请稍后重试；详细原因见失败的提示。");
  }
  return NetworkNotice();
}

TipText NetworkNotice() { return OneButtonNotice("当前网络不稳定，", "请关闭软件后重试。"); }

}  // namespace vl
