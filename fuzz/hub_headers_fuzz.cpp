// The hub's reply headers as libcurl hands them over (one line a call,
// every hop of a redirect), what is made of them before a download, and
// the store's list of verified files read back from any bytes: a success
// only from a 2xx last reply, a checksum only from an ETag of the right
// length in hex.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/models/hub_checksum.h"
#include "engine/models/hub_http.h"
#include "engine/models/store_manifest.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"

namespace {

void CheckChecksum(const vl::HubChecksum& sum) {
  if (sum.kind == vl::ChecksumKind::kNone) {
    FUZZ_CHECK(sum.hex.empty());
    return;
  }
  FUZZ_CHECK(sum.hex.size() == (sum.kind == vl::ChecksumKind::kSha256 ? 64u : 40u));
  for (char c : sum.hex) FUZZ_CHECK(std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<vl::ReplyHeaders> replies;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    FUZZ_CHECK(vl::CollectReplyHeader(line.data(), 1, line.size(), &replies) == line.size());
    start = end;
  }
  const vl::HubFileInfo info = vl::InfoFromReplies(replies, "https://hub.example/m/resolve/main/f");
  if (info.status == vl::DownloadStatus::kOk) {
    FUZZ_CHECK(!replies.empty() && replies.back().status >= 200 && replies.back().status < 300);
  } else {
    FUZZ_CHECK(!info.reason.empty());
  }
  CheckChecksum(info.checksum);
  CheckChecksum(vl::ChecksumFromEtag(text.substr(0, 80)));

  vl_fuzz::WriteTempFile(".verified", data, size);
  const vl::Manifest manifest = vl::ReadManifest(vl_fuzz::PrivateFolder());
  for (const auto& entry : manifest) {
    FUZZ_CHECK(!entry.first.empty());
    FUZZ_CHECK(entry.first.find('\n') == std::string::npos);
  }
  return 0;
}
