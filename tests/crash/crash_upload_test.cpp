// The crash-log upload against a real loopback server: the two fields and
// their encoding, the answer shown as plain text, the error path, the
// time-outs, TLS verification, and the settings that send nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "crash/crash_reporting.h"
#include "crash/curl_http_post.h"
#include "crash/dump_catch_upload.h"
#include "support/paths.h"
#include "support/settings.h"
#include "support/strings.h"
#include "tests/common/form_server.h"
#include "tests/common/test_support.h"

namespace vl {
namespace {

struct Notice {
  std::string title, text;
};

struct Recorder {
  std::vector<Notice> notices;
  NoticeFn fn() {
    return [this](const std::string& t, const std::string& x) { notices.push_back({t, x}); };
  }
};

CrashUploadSettings To(const vltest::FormServer& server) {
  CrashUploadSettings s;
  s.logUrl = server.base() + "/DoLoadLog.php";
  s.versionInfo = "430224001";
  return s;
}

TEST(CrashUploadTest, FieldsArriveIntactAndTheAnswerIsShown) {
  vltest::FormServer server;
  server.SetReply("已收到 <b>thanks</b>\r\n\x01", "text/html");
  Recorder rec;
  CBLLDumpCatchUpload upload(To(server), rec.fn());
  const std::string text = "a&b=c\nsignal: 11 (SIGSEGV)\n100% +x;y 崩溃";
  EXPECT_EQ(upload.OnDumpCaught(text.c_str()), 1);
  const auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].fieldCount, 2u);
  EXPECT_EQ(seen[0].exception, text);
  EXPECT_EQ(seen[0].vform, "430224001");
  EXPECT_EQ(seen[0].body.rfind("exception=a%26b%3Dc%0A", 0), 0u) << seen[0].body;
  EXPECT_NE(seen[0].body.find("&vform=430224001"), std::string::npos);
  ASSERT_EQ(rec.notices.size(), 1u);
  EXPECT_EQ(rec.notices[0].title, "提示");
  // Plain text: markup stays literal, control characters other than line feed go.
  EXPECT_EQ(rec.notices[0].text, "已收到 <b>thanks</b>\n");
}

TEST(CrashUploadTest, AnyStatusIsAnAnswerAndFailuresShowLibcurlsText) {
  vltest::FormServer server;
  Recorder rec;
  server.SetReply("busy", "text/plain", 503);
  CBLLDumpCatchUpload(To(server), rec.fn()).OnDumpCaught("x");
  ASSERT_EQ(rec.notices.size(), 1u);
  EXPECT_EQ(rec.notices[0].title, "提示");
  EXPECT_EQ(rec.notices[0].text, "busy");

  CrashUploadSettings down = To(server);
  server.Stop();
  rec.notices.clear();
  CBLLDumpCatchUpload(down, rec.fn()).OnDumpCaught("x");
  ASSERT_EQ(rec.notices.size(), 1u);
  EXPECT_EQ(rec.notices[0].title, "错误");
  EXPECT_EQ(rec.notices[0].text.rfind(curl_easy_strerror(CURLE_COULDNT_CONNECT), 0), 0u) << rec.notices[0].text;
}

// The server answers in 20 s: after the 1 s time-out given, before the 30 s
// one the upload would use if it ignored the setting.
TEST(CrashUploadTest, ASilentServerEndsAtTheTotalTimeOutAndCancelEndsItSooner) {
  vltest::FormServer server;
  server.SetReply("late", "text/plain", 200, 20000);
  Recorder rec;
  CrashUploadSettings s = To(server);
  s.totalTimeoutSeconds = 1;
  ASSERT_LT(s.totalTimeoutSeconds * 1000, 20000);
  ASSERT_GT(CrashUploadSettings{}.totalTimeoutSeconds * 1000, 20000);
  CBLLDumpCatchUpload(s, rec.fn()).OnDumpCaught("x");
  ASSERT_EQ(rec.notices.size(), 1u);
  EXPECT_EQ(rec.notices[0].title, "错误") << "the answer came first: " << rec.notices[0].text;
  EXPECT_EQ(rec.notices[0].text.rfind(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT), 0), 0u) << rec.notices[0].text;

  // Shutdown cancels a running upload: it ends without a notice. The
  // server never answers and the upload's own time-out is beyond the
  // guard, so only the cancel ends it in time.
  server.SetReply("never", "text/plain", 200, 600000);
  rec.notices.clear();
  CrashUploadSettings patient = To(server);
  patient.totalTimeoutSeconds = 600;
  CBLLDumpCatchUpload upload(patient, rec.fn());
  const size_t before = server.Seen().size();
  std::future<int32_t> uploading = std::async(std::launch::async, [&] { return upload.OnDumpCaught("x"); });
  ASSERT_TRUE(server.WaitSeen(before + 1)) << "the upload never reached the server";
  // The request is in: the upload now waits for the answer.
  upload.CancelUploads();
  const bool ended = uploading.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "hung: the cancel did not end the upload";
  if (!ended) server.Stop();  // the upload then fails and the test can end
  EXPECT_EQ(uploading.get(), kDumpNotDelivered) << "a cancelled upload was taken as delivered";
  EXPECT_TRUE(rec.notices.empty());
}

// Only a 2xx reply tells the component the text arrived; everything else
// has it offered again at a later start.
TEST(CrashUploadTest, OnlyA2xxReplyCountsAsDelivered) {
  struct Case {
    const char* name;
    int status;  // 0: no server listens
    bool cut;
    int32_t outcome;
  };
  const Case cases[] = {
      {"200", 200, false, kDumpHandled},          {"204", 204, false, kDumpHandled},
      {"302", 302, false, kDumpNotDelivered},     {"404", 404, false, kDumpNotDelivered},
      {"503", 503, false, kDumpNotDelivered},     {"closed port", 0, false, kDumpNotDelivered},
      {"cut reply", 200, true, kDumpNotDelivered},
  };
  for (const Case& c : cases) {
    vltest::FormServer server;
    server.SetReply("answer", "text/plain", c.status == 0 ? 200 : c.status);
    if (c.cut) server.CutReplies();
    const CrashUploadSettings settings = To(server);
    if (c.status == 0) server.Stop();
    Recorder rec;
    EXPECT_EQ(CBLLDumpCatchUpload(settings, rec.fn()).OnDumpCaught("x"), c.outcome) << c.name;
    EXPECT_EQ(rec.notices.size(), 1u) << c.name;
  }
}

TEST(CrashUploadTest, NothingIsSentWhenTurnedOffOrWithoutAnAddress) {
  vltest::FormServer server;
  Recorder rec;
  CrashUploadSettings off = To(server);
  off.enabled = false;
  EXPECT_EQ(CBLLDumpCatchUpload(off, rec.fn()).OnDumpCaught("x"), 1);
  CrashUploadSettings empty = To(server);
  empty.logUrl.clear();
  EXPECT_EQ(CBLLDumpCatchUpload(empty, rec.fn()).OnDumpCaught("x"), 1);
  EXPECT_TRUE(server.Seen().empty());
  EXPECT_TRUE(rec.notices.empty());
}

// A LogUrl the address rule refuses sends nothing, says why, and keeps
// the text for a later start.
TEST(CrashUploadTest, ARefusedAddressSendsNothingAndKeepsTheText) {
  for (const char* given : {"file:///tmp/log", "http://"}) {
    CrashUploadSettings refused;
    refused.logUrl = given;
    Recorder rec;
    EXPECT_EQ(CBLLDumpCatchUpload(refused, rec.fn()).OnDumpCaught("x"), kDumpNotDelivered) << given;
    ASSERT_EQ(rec.notices.size(), 1u) << given;
    EXPECT_NE(rec.notices[0].text.find(given), std::string::npos) << rec.notices[0].text;
  }
}

TEST(CrashUploadTest, TlsIsVerified) {
  ASSERT_TRUE(vltest::HaveTool("openssl"));
  vltest::TempDir dir;
  const std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
  ASSERT_EQ(vltest::RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                             cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                             "subjectAltName=IP:127.0.0.1,DNS:localhost"}),
            0);
  vltest::FormServer server(cert, key);
  Recorder rec;
  EXPECT_EQ(CBLLDumpCatchUpload(To(server), rec.fn()).OnDumpCaught("x"), kDumpNotDelivered);
  ASSERT_EQ(rec.notices.size(), 1u);
  EXPECT_EQ(rec.notices[0].title, "错误");
  EXPECT_TRUE(server.Seen().empty()) << "the crash text went to an unverified peer";

  CrashUploadSettings trusting = To(server);
  trusting.caFile = cert;
  rec.notices.clear();
  CBLLDumpCatchUpload(trusting, rec.fn()).OnDumpCaught("a&b=c");
  ASSERT_EQ(rec.notices.size(), 1u);
  EXPECT_EQ(rec.notices[0].title, "提示");
  ASSERT_EQ(server.Seen().size(), 1u);
  EXPECT_EQ(server.Seen()[0].exception, "a&b=c");
}

TEST(CrashUploadTest, FormAndReplyTextPieces) {
  EXPECT_EQ(CrashLogForm("a&b=c", "430224001"), "exception=a%26b%3Dc&vform=430224001");
  EXPECT_EQ(CrashLogForm("", "1"), "exception=&vform=1");
  // Bytes that are no UTF-8 still reach the service, as U+FFFD.
  EXPECT_EQ(CrashLogForm("x\xFFy", "1"), "exception=x%EF%BF%BDy&vform=1");
  EXPECT_EQ(PlainReplyText("ok\xC3"), "ok\xEF\xBF\xBD");
  EXPECT_EQ(PlainReplyText(std::string(5000, 'a')).size(), 4000u);
  EXPECT_EQ(PlainReplyText("a\tb\x7F\x1B[31m"), "a\tb[31m");
}

TEST(CrashUploadTest, PostSendsItsBodyUpToAZeroByteWithTheDefaultHeaders) {
  vltest::FormServer server;
  CCurlHttpPost post(server.base() + "/DoLoadLog.php", "", 10000, 30, false);
  post.SetBody(std::string("exception=x&vform=1\0tail", 24));
  ASSERT_TRUE(post.Perform()) << WideToUtf8(post.GetLastError());
  EXPECT_EQ(post.ResponseBody(), "ok");
  ASSERT_EQ(server.Seen().size(), 1u);
  EXPECT_EQ(server.Seen()[0].body, "exception=x&vform=1");
}

TEST(CrashUploadTest, StartUpOptionsComeFromTheSettings) {
  // The test main gives this process a fresh data folder.
  const AppInfo& info = GetAppInfo();
  vltest::WriteFile(info.settingsPath, "[App]\nLogUrl=https://l.example/DoLoadLog.php\nCrashUpload=0\n");
  CrashReportingOptions o = DefaultCrashReportingOptions();
  EXPECT_EQ(o.upload.logUrl, "https://l.example/DoLoadLog.php");
  EXPECT_FALSE(o.upload.enabled);
  EXPECT_EQ(o.upload.versionInfo, "430224001");
  EXPECT_EQ(o.upload.connectTimeoutMs, 10000);
  EXPECT_EQ(o.upload.totalTimeoutSeconds, 30);
  EXPECT_EQ(o.version, "430224001 (V 2.2.4)");
  EXPECT_EQ(o.crashFolder, GetProgramDataFolder() + "crashes/");
  EXPECT_EQ(FileNameOf(o.libraryPath), "libcatchhelper.so");
  EXPECT_EQ(FolderOf(o.libraryPath), GetHelperFolder() + "/");
}

}  // namespace
}  // namespace vl
