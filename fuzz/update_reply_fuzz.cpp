// The update service's reply on any body, and the version comparison on
// any pair: a reply that is not an update reply changes nothing in the
// record, a newer version is never also older, and once an update is
// known it stays known.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "support/settings.h"
#include "update/update_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string current = in.ConsumeRandomLengthString(16);
  const bool known = in.ConsumeBool();
  const std::string body = in.ConsumeRemainingBytesAsString();

  vl::AppInfo info;
  info.versionNumber = current;
  info.updateAvailable = known;
  info.updateNotes = u"before";
  info.supportAccount = u"support";
  const bool applied = vl::ApplyUpdateReply(body, info);
  if (!applied) {
    FUZZ_CHECK(info.updateAvailable == known);
    FUZZ_CHECK(info.updateNotes == u"before");
    FUZZ_CHECK(info.supportAccount == u"support");
  }
  if (known) FUZZ_CHECK(info.updateAvailable);

  // Version order: never both ways, never against itself.
  const std::string other = body.substr(0, 24);
  FUZZ_CHECK(!(vl::IsNewerVersion(other, current) && vl::IsNewerVersion(current, other)));
  FUZZ_CHECK(!vl::IsNewerVersion(current, current));

  std::u16string account = u"x";
  vl::ApplyLoadUrl(std::u16string(body.begin(), body.begin() + std::min<size_t>(body.size(), 256)), account);
  return 0;
}
