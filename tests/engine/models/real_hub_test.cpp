// One real download from the model hub (or the mirror HF_ENDPOINT names):
// a small file checked by its git blob id, and the smallest model pulled
// once per build tree into a folder other tests share. Skipped with the
// reason when the hub cannot be reached.
#include <gtest/gtest.h>

#include "engine/models/file_download.h"
#include "engine/models/hub_address.h"
#include "engine/models/hub_http.h"
#include "engine/models/model_store.h"
#include "tests/common/test_support.h"

namespace vl {
namespace {

class RealHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    url_ = HubFileUrl(HubEndpoint(), "openai/whisper-tiny", "config.json");
    TransferLimits limits;
    limits.connectTimeoutSeconds = 10;
    limits.stallSeconds = 20;
    const HubFileInfo info = AskHubFile(url_, limits);
    if (info.status == DownloadStatus::kNetwork) GTEST_SKIP() << "the model hub cannot be reached: " << info.reason;
    ASSERT_EQ(info.status, DownloadStatus::kOk) << info.reason;
  }
  std::string url_;
};

TEST_F(RealHubTest, SmallFileIsFetchedAndCheckedByItsGitBlobId) {
  vltest::TempDir dir;
  DownloadRequest req;
  req.url = url_;
  req.finalPath = dir.file("config.json");
  const DownloadResult d = DownloadFile(req, nullptr, nullptr);
  ASSERT_EQ(d.status, DownloadStatus::kOk) << d.reason;
  EXPECT_EQ(d.checked, ChecksumKind::kGitBlobSha1);
  EXPECT_NE(vltest::ReadFile(req.finalPath).find("\"model_type\": \"whisper\""), std::string::npos);
}

TEST_F(RealHubTest, SmallestModelIsPulledIntoTheSharedTestFolder) {
  const ModelStore store(VL_TEST_MODELS_DIR, HubEndpoint());
  const PullResult r = store.Pull("whisper-tiny", nullptr, nullptr);
  ASSERT_TRUE(r.ok()) << r.reason;
  for (const PulledFile& f : r.files) {
    if (f.alreadyThere) continue;
    EXPECT_EQ(f.checked, ChecksumKind::kSha256) << f.name << ": the catalogue's digest";
  }
  std::string why;
  EXPECT_EQ(store.FindModel("whisper-tiny", &why), std::string(VL_TEST_MODELS_DIR) + "/whisper-tiny") << why;
}

}  // namespace
}  // namespace vl
