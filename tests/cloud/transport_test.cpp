// The transport against a real loopback server and through local://: status
// and body handling, time-outs, cut connections, the reply cap and TLS.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "cloud/service_http.h"
#include "cloud/speech_transport.h"
#include "cloud/transport_reason.h"
#include "engine/server/in_process_transport.h"
#include "engine/server/service_replies.h"
#include "scripted_server.h"
#include "tests/common/test_support.h"

namespace vl {
namespace {

using vltest::ScriptedServer;

ServiceReply Reply(int status, const std::string& type, const std::string& body) {
  ServiceReply r;
  r.status = status;
  r.contentType = type;
  r.body = body;
  return r;
}

// Baseline limits for this file; a test that needs more room takes a copy and raises single
// fields, as the TLS test does with totalTimeoutMs = 5000.
TransportSettings ShortLimits() {
  TransportSettings s;
  s.connectTimeoutMs = 2000;
  s.totalTimeoutMs = 400;
  s.uploadTotalTimeoutMs = 400;
  s.lowSpeedSeconds = 1;
  // 1 << 20 is 1048576 bytes. The 200000-byte reply that gets cut stays below it, so that case
  // cannot end at the cap by mistake.
  s.maxReplyBytes = 1 << 20;
  return s;
}

// The form expected for kFields: keys in alphabetical order, whatever order the initializer lists
// them in, and an ampersand after every pair, the last one included.
const std::string kForm = "ctp=1&cuid=c&lan=zh&tex=x&tok=t&";
const ParamMap kFields{{"tex", "x"}, {"tok", "t"}, {"cuid", "c"}, {"ctp", "1"}, {"lan", "zh"}};

// The same table runs over loopback HTTP and over local://.
class TransportFaultTest : public ::testing::TestWithParam<bool> {
 protected:
  // The limits every case uses, with the scripted server also answering
  // local:// in process.
  TransportSettings Limits() {
    TransportSettings s = ShortLimits();
    // Set for both parameter values; the address from Url() decides which way a request goes, and
    // replies pushed to server_.backend() serve both.
    s.local = std::make_shared<InProcessTransport>(server_.shared());
    return s;
  }
  std::string Url(const std::string& path) const {
    return (GetParam() ? std::string("local://engine") : server_.base()) + path;
  }
  ScriptedServer server_;
};

TEST_P(TransportFaultTest, RepliesAndFaults) {
  std::string audio = ScriptedBackend::DefaultAudio();
  ServiceReply silent = Reply(200, "audio/mp3", audio);
  // Far beyond the 400 ms total of ShortLimits, so the time-out comes before any answer.
  silent.delayMs = 1500;
  ServiceReply cut = Reply(200, "audio/mp3", std::string(200000, 'a'));
  cut.closeMidReply = true;
  // This body has no end, so the transfer has to be stopped by the reply cap; libcurl reports a
  // write callback that refuses data as CURLE_WRITE_ERROR.
  ServiceReply endless = Reply(200, "audio/mp3", "");
  endless.endlessBody = true;
  struct Case {
    const char* name;
    ServiceReply reply;
    int code;
    long status;
    std::string body;  // checked when code is 0
  } cases[] = {
      {"500 with JSON", Reply(500, "application/json", "{\"err_no\":500}"), 0, 500, "{\"err_no\":500}"},
      {"audio with zero bytes", Reply(200, "audio/mp3", audio), 0, 200, audio},
      {"404 page", Reply(404, "text/html", "<html>no</html>"), 0, 404, "<html>no</html>"},
      {"silent beyond the time-out", silent, CURLE_OPERATION_TIMEDOUT, 0, ""},
      {"connection cut mid-reply", cut, CURLE_PARTIAL_FILE, 0, ""},
      {"endless body hits the cap", endless, CURLE_WRITE_ERROR, 0, ""},
  };
  // One transport serves all the cases in turn, so a transfer that failed must leave it fit for
  // the next one.
  SpeechTransport transport(Limits());
  for (auto& c : cases) {
    server_.backend().Push(ServiceEndpoint::kSynthesis, c.reply);
    std::string response;
    ReplyInfo info;
    const int code = transport.PostForm(Url("/text2audio"), kFields, response, &info);
    // The 500 and 404 cases expect code 0: an HTTP error is still a complete answer, and its
    // status is handed over through info.
    EXPECT_EQ(code, c.code) << c.name;
    // For a failed transfer only the code is checked; the table's status and body are placeholders
    // there.
    if (c.code != 0) continue;
    EXPECT_EQ(response, c.body) << c.name;
    EXPECT_EQ(info.httpStatus, c.status) << c.name;
    EXPECT_LE(response.size(), Limits().maxReplyBytes) << c.name;
  }
}

// No reply is scripted, so the backend answers by itself and only the recorded requests matter.
// They are looked up by position (0 form, 1 query, 2 JSON), which is why a call that fails stops
// the test at once.
TEST_P(TransportFaultTest, SendsTheBodyAndQueryAsBuilt) {
  SpeechTransport transport(Limits());
  std::string response;
  ASSERT_EQ(transport.PostForm(Url("/text2audio"), kFields, response), 0);
  ASSERT_EQ(transport.GetQuery(Url("/oauth/2.0/token"),
                               {{"grant_type", "client_credentials"}, {"client_id", "a b"},
                                {"client_secret", "s"}},
                               response),
            0);
  Json::Value doc(Json::objectValue);
  doc["token"] = "t";
  doc["cuid"] = "c";
  doc["channel"] = "1";
  doc["format"] = "pcm";
  doc["rate"] = "16000";
  // Base64 for two zero bytes, in agreement with len = 2 and with the decoded speech expected at
  // the end.
  doc["speech"] = "AAA=";
  doc["len"] = 2;
  ASSERT_EQ(transport.PostJson(Url("/server_api"), doc, response), 0);

  const auto requests = server_.backend().Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, kForm);
  EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[1].method, "GET");
  // The space has to survive the encoding into the query and the decoding on the service's side.
  EXPECT_EQ(requests[1].params.at("client_id"), "a b");
  EXPECT_TRUE(requests[1].body.empty());
  EXPECT_EQ(requests[2].contentType, "application/json");
  EXPECT_EQ(requests[2].body, SerializeJson(doc));
  // Built from a count, since a string made from the literal alone would stop at its first zero
  // byte and be empty.
  EXPECT_EQ(requests[2].speech, std::string(2, '\0'));
}

// A stop while the service has the request and has not answered. The
// answer and the time limit are beyond the guard, so only the stop can end
// the transfer with anything but a time-out (and the guard's code tells a
// hang); the cancel check turns true only once the request has arrived.
TEST_P(TransportFaultTest, AStopEndsAWaitForTheAnswer) {
  constexpr int kGuardMs = 60000;
  TransportSettings patient = Limits();
  patient.totalTimeoutMs = kGuardMs;
  patient.uploadTotalTimeoutMs = kGuardMs;
  // 60000 / 1000 = 60 s. Left at the 1 s of ShortLimits, the low-speed limit would end the wait
  // first and hide whether the stop works.
  patient.lowSpeedSeconds = kGuardMs / 1000;
  ServiceReply late = MakeAudioReply("late");
  late.delayMs = 10 * kGuardMs;
  ServiceReply trickled = MakeAudioReply("trickled");
  trickled.dripBytesPerSecond = 1;
  // 10 * 60000 / 1000 = 600 bytes at one byte a second take 600 s, so this round stops a transfer
  // that is slowly receiving its body, where the other one waits for a reply delayed by 600 s.
  trickled.body = std::string(static_cast<size_t>(10 * kGuardMs / 1000), 'a');
  for (const ServiceReply& reply : {late, trickled}) {
    // Without this the first round's request would make the second round's cancel check true
    // before its own request had arrived.
    server_.backend().ClearRequests();
    server_.backend().Push(ServiceEndpoint::kSynthesis, reply);
    auto arrived = [&] { return !server_.backend().Requests(ServiceEndpoint::kSynthesis).empty(); };
    std::string response;
    EXPECT_EQ(SpeechTransport(patient).PostForm(Url("/text2audio"), kFields, response, nullptr, arrived),
              CURLE_ABORTED_BY_CALLBACK)
        << (reply.delayMs ? "late: " : "trickled: ") << "the stop did not end the wait (a time-out means hung)";
    EXPECT_TRUE(arrived());
    EXPECT_EQ(response.find("late"), std::string::npos);
  }
}

// Runs each TEST_P twice and names the runs by way, as in
// HttpAndLocal/TransportFaultTest.RepliesAndFaults/http.
INSTANTIATE_TEST_SUITE_P(HttpAndLocal, TransportFaultTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "local" : "http"; });

// Both endpoints answer after the same 800 ms. The JSON upload is bound by the 5000 ms upload
// total and succeeds, while the form is bound by the 300 ms total and times out.
TEST(TransportTest, RecognitionUploadIsNotHeldToTheShortTotal) {
  ScriptedServer server;
  TransportSettings s = ShortLimits();
  s.totalTimeoutMs = 300;
  s.uploadTotalTimeoutMs = 5000;
  // Three seconds keep the 800 ms of silence clear of the low-speed limit, so the two totals alone
  // decide the outcome.
  s.lowSpeedSeconds = 3;
  ServiceReply slow = MakeRecognitionResult("late");
  slow.delayMs = 800;
  server.backend().Push(ServiceEndpoint::kRecognition, slow);
  server.backend().Push(ServiceEndpoint::kSynthesis, [&] {
    ServiceReply r = MakeAudioReply("x");
    r.delayMs = 800;
    return r;
  }());
  SpeechTransport transport(s);
  Json::Value doc(Json::objectValue);
  for (const char* k : {"token", "cuid"}) doc[k] = "t";
  doc["channel"] = "1";
  doc["format"] = "pcm";
  doc["rate"] = "16000";
  // Four base64 characters without padding stand for three bytes, which is the len given below.
  doc["speech"] = "AAAA";
  doc["len"] = 3;
  std::string response;
  EXPECT_EQ(transport.PostJson(server.base() + "/server_api", doc, response), 0);
  EXPECT_NE(response.find("late"), std::string::npos);
  EXPECT_EQ(transport.PostForm(server.base() + "/text2audio", kFields, response),
            CURLE_OPERATION_TIMEDOUT);

  // A stalled recognition transfer still ends, through the low-speed limit,
  // long before the generous total.
  TransportSettings stall = s;
  stall.uploadTotalTimeoutMs = 60000;
  // The answer is due after 20 s and the total ends at 60 s, so a transfer without the low-speed
  // limit would succeed; a time-out here can come from that limit alone.
  stall.lowSpeedSeconds = 1;
  ServiceReply stalled = MakeRecognitionResult("never");
  stalled.delayMs = 20000;
  server.backend().Push(ServiceEndpoint::kRecognition, stalled);
  response.clear();
  EXPECT_EQ(SpeechTransport(stall).PostJson(server.base() + "/server_api", doc, response),
            CURLE_OPERATION_TIMEDOUT);
}

TEST(TransportTest, ClosedPortAndMissingLocalBackendFailToConnect) {
  int port = 0;
  {
    // The server lives just long enough to be given a port; after this block nothing of its own
    // listens there, so connecting is refused.
    ScriptedServer server;
    port = server.port();
  }
  SpeechTransport transport(ShortLimits());
  std::string response;
  EXPECT_EQ(transport.PostForm("http://127.0.0.1:" + std::to_string(port) + "/text2audio",
                               kFields, response),
            CURLE_COULDNT_CONNECT);
  // A client handed no in-process engine.
  EXPECT_EQ(transport.PostForm("local://engine/text2audio", kFields, response),
            CURLE_COULDNT_CONNECT);
}

TEST(TransportTest, OnlyHttpAndHttpsAreFollowed) {
  vltest::TempDir dir;
  // The file exists and can be read, so the failure below is due to the scheme and not to a
  // missing file.
  vltest::WriteFile(dir.file("secret"), "file content");
  SpeechTransport transport(ShortLimits());
  std::string response;
  EXPECT_EQ(transport.GetQuery("file://" + dir.file("secret"), {}, response),
            CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_TRUE(response.empty());
}

TEST(ServiceHttpTest, FetchGetsTheBodyOrTheTransportCode) {
  ScriptedServer server;
  ServiceHttp http;
  std::string response;
  EXPECT_EQ(http.Fetch(server.base() +
                           "/oauth/2.0/token?grant_type=client_credentials&client_id=a&client_secret=b",
                       response),
            0);
  EXPECT_NE(response.find("scripted-token-1"), std::string::npos);
  const int port = server.port();
  // From here on nothing listens on the port. A refused scheme must therefore show its own code:
  // had the ftp address been tried, the result would be a failed connection.
  server.Stop();
  response.clear();
  EXPECT_EQ(http.Fetch("http://127.0.0.1:" + std::to_string(port) + "/", response), CURLE_COULDNT_CONNECT);
  EXPECT_EQ(http.Fetch("ftp://127.0.0.1:" + std::to_string(port) + "/", response), CURLE_UNSUPPORTED_PROTOCOL);
}

// A self-signed certificate for 127.0.0.1, made for this test only.
struct TestCertificate {
  // Must stay the first member: cert and key are initialized from it in declaration order, and it
  // removes both files when the object goes away.
  vltest::TempDir dir;
  std::string cert = dir.file("cert.pem");
  std::string key = dir.file("key.pem");
  bool Make() {
    return vltest::RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                            "-keyout", key, "-out", cert, "-days", "2", "-subj",
                            "/CN=127.0.0.1", "-addext",
                            "subjectAltName=IP:127.0.0.1,DNS:localhost"}) == 0;
  }
};

// Three clients try one server in turn: without the CA, with a CA file that is missing, and with
// the right one. The request log has to stay empty until the third.
TEST(TransportTlsTest, SelfSignedRefusedUnlessItsCaIsAdded) {
  ASSERT_TRUE(vltest::HaveTool("openssl"));
  TestCertificate tls;
  ASSERT_TRUE(tls.Make());
  SpeechServerOptions options;
  options.certFile = tls.cert;
  options.keyFile = tls.key;
  ScriptedServer server(options);
  // A prefix test: rfind with position 0 can match at index 0 or not at all.
  ASSERT_EQ(server.base().rfind("https://", 0), 0u);

  std::string response;
  // The refusal is under test, not the time: the handshake gets the same
  // room as below (a thread-sanitizer build on a busy machine needs it).
  TransportSettings refusing = ShortLimits();
  refusing.totalTimeoutMs = 5000;
  SpeechTransport untrusting(refusing);
  EXPECT_EQ(untrusting.PostForm(server.base() + "/text2audio", kFields, response),
            CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_TRUE(server.backend().Requests().empty()) << "a request went out before verification";
  EXPECT_EQ(TransportFailureReason(CURLE_PEER_FAILED_VERIFICATION), "the service's TLS certificate was not trusted");

  // A CA file that cannot be read is named as such, not as a network fault.
  TransportSettings missingCa = ShortLimits();
  missingCa.caFile = tls.cert + ".missing";
  const int code = SpeechTransport(missingCa).PostForm(server.base() + "/text2audio", kFields, response);
  EXPECT_EQ(code, CURLE_SSL_CACERT_BADFILE);
  EXPECT_EQ(TransportFailureReason(code), "the file of trusted certificate authorities could not be read");
  EXPECT_TRUE(server.backend().Requests().empty());

  TransportSettings trusting = ShortLimits();
  trusting.caFile = tls.cert;
  trusting.totalTimeoutMs = 5000;
  response.clear();
  EXPECT_EQ(SpeechTransport(trusting).PostForm(server.base() + "/text2audio", kFields, response), 0);
  EXPECT_EQ(response, ScriptedBackend::DefaultAudio());
  // Exactly one request, the trusting client's: the two attempts before it failed during set-up of
  // the connection and left nothing in the log.
  ASSERT_EQ(server.backend().Requests().size(), 1u);
  EXPECT_EQ(server.backend().Requests()[0].body, kForm);

}

}  // namespace
}  // namespace vl
