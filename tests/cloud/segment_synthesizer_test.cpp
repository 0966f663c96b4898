// One segment through its speech clients: every row of the retry table, the
// notice, the waits (recorded, not slept) and the renewal of the client.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "cloud/segment_synthesizer.h"
#include "engine/server/service_replies.h"
#include "scripted_server.h"
#include "tests/common/test_support.h"

namespace vl {
namespace {

using vltest::ScriptedServer;

// The first lines of the three give-up notices.
const char kNetworkNotice[] = "当前网络不稳定，";
const char kServiceNotice[] = "云端服务出错，未能完成转换，";
const char kKeysNotice[] = "云端服务拒绝了账号的 APIKey 或 SecretKey，";

// Answers at once and keeps each tip, so a test can count the notices and read their lines without
// anybody pressing a button.
class RecordingPrompter : public IPrompter {
 public:
  int ShowTip(const TipText& tip) override {
    tips.push_back(tip);
    return kTipOk;
  }
  std::vector<TipText> tips;
};

// Sets only the body and leaves the other fields at their defaults. Html() starts from this and
// changes the content type.
ServiceReply Json(const std::string& body) {
  ServiceReply r;
  r.body = body;
  return r;
}

// The 800 ms delay is longer than the 300 ms that NewClient() allows for a whole request, so the
// client gives up before "late" arrives.
ServiceReply Slow() {
  ServiceReply r = MakeAudioReply("late");
  r.delayMs = 800;
  return r;
}

// The connection closes before the whole body is out. The client must treat this as a network
// failure, not save the part it got as a short segment; unlike a time-out it is not retried.
ServiceReply Cut() {
  ServiceReply r = MakeAudioReply(std::string(100000, 'a'));
  r.closeMidReply = true;
  return r;
}

ServiceReply Html() {
  ServiceReply r = Json("<html>captive portal</html>");
  r.contentType = "text/html";
  return r;
}

// The synthesizers made here hold pointers into the fixture, so they must not outlive it. server_
// is declared first and therefore destroyed last, after the clients that talk to it.
class SegmentSynthesizerTest : public ::testing::Test {
 protected:
  void SetUp() override { UseFreshClients(); }
  // Clients made from this fixture's server, renewed with fresh ones.
  void UseFreshClients() { clients_ = std::make_unique<SpeechClients>([this] { return NewClient(); }); }
  // Clients that only ever give `client` (null: none).
  void UseOnly(std::shared_ptr<SpeechClient> client) {
    // The lambda holds its own reference, so the client lives as long as clients_ does. A renewal
    // then hands back the same client, or null again.
    clients_ = std::make_unique<SpeechClients>([client] { return client; });
  }
  // Each call gives a client without a cached token, so a renewed client has to ask the service
  // for a new one before it can post text.
  std::shared_ptr<SpeechClient> NewClient() {
    TransportSettings s;
    s.totalTimeoutMs = 300;
    return std::make_shared<SpeechClient>(vltest::TestCredentials(), server_.endpoints(), s);
  }
  // Takes the raw pointer that clients_ holds at this moment. Call UseFreshClients() or UseOnly()
  // before Make(), because they destroy the object that an earlier synthesizer still points to.
  SegmentSynthesizer Make() {
    return SegmentSynthesizer(&prompter_, [this](int ms) { waits_.push_back(ms); }, clients_.get());
  }
  std::string Path() const { return dir_.file("vlconverter0.mp3"); }
  size_t SynthesisRequests() { return server_.backend().Requests(ServiceEndpoint::kSynthesis).size(); }

  ScriptedServer server_;
  vltest::TempDir dir_;
  RecordingPrompter prompter_;
  std::vector<int> waits_;
  std::unique_ptr<SpeechClients> clients_;
};

// A time-out or the codes 500 and 503 earn one more try after one wait; the other failures here
// end the segment at once. When both tries fail, the second one picks the notice: 503 then a
// time-out reports the network, not the service.
TEST_F(SegmentSynthesizerTest, RetryTable) {
  const std::string audio = ScriptedBackend::DefaultAudio();
  struct Case {
    const char* name;
    std::vector<ServiceReply> replies;
    bool ok;
    size_t requests;
    size_t waits;
    const char* notice;  // its first line; the last failure decides
  } cases[] = {
      {"audio", {MakeAudioReply(audio)}, true, 1, 0, ""},
      {"503 then audio", {MakeSynthesisError(503, "busy"), MakeAudioReply(audio)}, true, 2, 1, ""},
      {"500 then audio", {MakeSynthesisError(500, "unsupported"), MakeAudioReply(audio)}, true, 2, 1, ""},
      {"time-out then audio", {Slow(), MakeAudioReply(audio)}, true, 2, 1, ""},
      {"503 twice", {MakeSynthesisError(503, "busy"), MakeSynthesisError(503, "busy")}, false, 2, 1, kServiceNotice},
      {"time-out twice", {Slow(), Slow()}, false, 2, 1, kNetworkNotice},
      {"503 then time-out", {MakeSynthesisError(503, "busy"), Slow()}, false, 2, 1, kNetworkNotice},
      {"501", {MakeSynthesisError(501, "param")}, false, 1, 0, kServiceNotice},
      {"cut connection", {Cut()}, false, 1, 0, kNetworkNotice},
      {"empty reply", {Json("")}, false, 1, 0, kServiceNotice},
      {"HTML page", {Html()}, false, 1, 0, kServiceNotice},
      // Some replies carry err_no as a decimal string; it means the same.
      {"err_no 503 as text, then audio", {Json(R"({"err_no":"503"})"), MakeAudioReply(audio)}, true, 2, 1, ""},
      {"err_no 501 as text", {Json(R"({"err_no":"501","err_msg":"param"})")}, false, 1, 0, kServiceNotice},
  };
  for (auto& c : cases) {
    SegmentSynthesizer synth = Make();
    // Only the log and the recorded calls are reset. clients_ is shared by all rows, so its token
    // may be reused, which is why the counts below look at synthesis requests alone.
    server_.backend().ClearRequests();
    prompter_.tips.clear();
    waits_.clear();
    // Something to overwrite: a good segment must replace it entirely, and a failed one must not
    // leave it to be taken for audio.
    vltest::WriteFile(Path(), "old content");
    // Each row queues exactly as many replies as it expects requests. One too many would stay in
    // the queue and answer the next row.
    for (auto& r : c.replies) server_.backend().Push(ServiceEndpoint::kSynthesis, r);

    EXPECT_EQ(synth.SynthesizeSegment("\xE4\xBD\xA0", Path()), c.ok) << c.name;
    EXPECT_EQ(SynthesisRequests(), c.requests) << c.name;
    EXPECT_EQ(waits_.size(), c.waits) << c.name;
    for (int ms : waits_) EXPECT_EQ(ms, 1000) << c.name;
    // The counter must be back at 0 after success and after giving up, or the next segment would
    // start with its retry already spent.
    EXPECT_EQ(synth.retryCounter(), 0) << c.name;
    EXPECT_EQ(vltest::ReadFile(Path()), c.ok ? audio : "") << c.name;
    // ASSERT, not EXPECT: tips[0] is read below and does not exist when no notice was shown.
    ASSERT_EQ(prompter_.tips.size(), c.ok ? 0u : 1u) << c.name;
    if (!c.ok) {
      EXPECT_EQ(prompter_.tips[0].title, "提示");
      EXPECT_EQ(prompter_.tips[0].line1, c.notice) << c.name;
      EXPECT_EQ(prompter_.tips[0].mode, 1);
    }
  }
}

TEST_F(SegmentSynthesizerTest, RejectedTokenRenewsTheClientFirst) {
  // Holding the old client also keeps its address in use, so the comparison after the renewal
  // cannot be fooled by a new client placed at the same address.
  const std::shared_ptr<SpeechClient> before = clients_->Get();
  // Fetching the token before the log is cleared makes the rejected synthesis the first logged
  // request, sent with scripted-token-1.
  before->ObtainAccessToken();  // the old client holds a valid token
  server_.backend().ClearRequests();
  // Only one rejection is queued, so the retry gets the backend's default reply, which is audio.
  server_.backend().Push(ServiceEndpoint::kSynthesis, MakeSynthesisError(502, "token"));
  SegmentSynthesizer synth = Make();
  EXPECT_TRUE(synth.SynthesizeSegment("x", Path()));
  EXPECT_NE(clients_->Get(), before);
  const auto requests = server_.backend().Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/text2audio");
  EXPECT_EQ(requests[0].params.at("tok"), "scripted-token-1");
  EXPECT_EQ(requests[1].path, "/oauth/2.0/token");
  EXPECT_EQ(requests[2].path, "/text2audio");
  EXPECT_EQ(requests[2].params.at("tok"), "scripted-token-2");
  EXPECT_EQ(waits_, std::vector<int>{1000});
}

TEST_F(SegmentSynthesizerTest, RejectedTokenTwiceGivesUp) {
  // The renewed client is turned down as well. Renewal does not buy extra tries: the single retry
  // is spent, so the second 502 ends the segment.
  server_.backend().Push(ServiceEndpoint::kSynthesis, MakeSynthesisError(502, "token"));
  server_.backend().Push(ServiceEndpoint::kSynthesis, MakeSynthesisError(502, "token"));
  SegmentSynthesizer synth = Make();
  EXPECT_FALSE(synth.SynthesizeSegment("x", Path()));
  EXPECT_EQ(SynthesisRequests(), 2u);
  EXPECT_EQ(prompter_.tips.size(), 1u);
  EXPECT_EQ(synth.retryCounter(), 0);
}

TEST_F(SegmentSynthesizerTest, GiveUpAfterARetryLeavesTheNextSegmentItsOwnRetry) {
  // Both segments go through one synthesizer, since the retry counter lives in it. "one" posts
  // twice (503, then 501) and "two" posts twice (time-out, then the default audio), which makes
  // the 4 requests below.
  SegmentSynthesizer synth = Make();
  server_.backend().Push(ServiceEndpoint::kSynthesis, MakeSynthesisError(503, "busy"));
  server_.backend().Push(ServiceEndpoint::kSynthesis, MakeSynthesisError(501, "param"));
  EXPECT_FALSE(synth.SynthesizeSegment("one", Path()));
  EXPECT_EQ(synth.retryCounter(), 0);
  server_.backend().Push(ServiceEndpoint::kSynthesis, Slow());
  EXPECT_TRUE(synth.SynthesizeSegment("two", Path()));
  EXPECT_EQ(SynthesisRequests(), 4u);
}

TEST_F(SegmentSynthesizerTest, VoiceFieldsAndTextEndingAtZeroByte) {
  SegmentSynthesizer synth = Make();
  SynthesisVoice voice;
  voice.per = "4";
  voice.spd = "7";
  voice.vol = "4";
  voice.pit = "5";
  synth.SetVoice(voice);
  // The explicit length 5 keeps the zero byte and "cd" in the string. The request must carry only
  // what stands before the zero.
  EXPECT_TRUE(synth.SynthesizeSegment(std::string("ab\0cd", 5), Path()));
  const auto sent = server_.backend().Requests(ServiceEndpoint::kSynthesis);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].params.at("tex"), "ab");
  EXPECT_EQ(sent[0].params.at("per"), "4");
  EXPECT_EQ(sent[0].params.at("spd"), "7");
  EXPECT_EQ(sent[0].params.at("vol"), "4");
  EXPECT_EQ(sent[0].params.at("pit"), "5");
}

// No client can be made, or none was given: the segment fails with the
// notice and an empty file.
TEST_F(SegmentSynthesizerTest, NoClientFailsWithTheNotice) {
  for (bool given : {true, false}) {
    SCOPED_TRACE(given);
    prompter_.tips.clear();
    UseOnly(nullptr);
    // The first round has a SpeechClients whose maker returns null; the second leaves the argument
    // out altogether. Both must end the same way.
    SegmentSynthesizer synth = given ? Make() : SegmentSynthesizer(&prompter_, [](int) {});
    EXPECT_FALSE(synth.SynthesizeSegment("x", Path()));
    EXPECT_EQ(synth.lastError(), "no speech service is set up");
    EXPECT_EQ(prompter_.tips.size(), 1u);
    // Checked with stat so that the file must really exist with size 0; a missing file would fail
    // here.
    struct stat st {};
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
  }
}

// Why a segment failed, as the user reads it: what happened, never a bare
// "network or service failure", never a secret; and the notice names the
// kind: the keys, the network or the service.
TEST_F(SegmentSynthesizerTest, EveryFailureGivesItsReasonInPlainWords) {
  // A row with refuseKeys queues no synthesis reply, because the failure comes from the token
  // request and no text may be posted. In the row with control characters the carriage return,
  // line feed and escape byte are dropped, while the printable "[2J" after them stays.
  struct Case {
    const char* name;
    std::vector<ServiceReply> synthesis;
    bool refuseKeys;
    const char* reason;
    const char* notice;
  } cases[] = {
      {"cut connection", {Cut()}, false, "the service's reply was cut short", kNetworkNotice},
      {"time-out twice", {Slow(), Slow()}, false, "the service did not answer in time", kNetworkNotice},
      {"501", {MakeSynthesisError(501, "param")}, false, "the speech service refused the text (error 501): param",
       kServiceNotice},
      {"501 with control characters", {MakeSynthesisError(501, "bad\r\n\x1b[2Jtext")}, false,
       "the speech service refused the text (error 501): bad[2Jtext", kServiceNotice},
      {"501 as text", {Json(R"({"err_no":"501"})")}, false, "the speech service refused the text (error 501)",
       kServiceNotice},
      {"HTML page", {Html()}, false, "the speech service's reply was not audio (HTTP 200)", kServiceNotice},
      {"token rejected twice", {MakeSynthesisError(502, "token"), MakeSynthesisError(502, "token")}, false,
       "the speech service did not accept the access token", kServiceNotice},
      {"keys refused", {}, true, "the service refused the API key or secret key", kKeysNotice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New clients for each row, so no token is left over from the row before. With a cached token
    // the refused keys would go unnoticed, as no token request would be made.
    UseFreshClients();
    server_.backend().ClearRequests();
    prompter_.tips.clear();
    if (c.refuseKeys) {
      // This changes the default token reply instead of queueing one, and nothing in the loop sets
      // it back. The row therefore has to stay the last in the table.
      server_.backend().SetDefault(ServiceEndpoint::kToken,
                                   MakeTokenError(401, "invalid_client", "Client authentication failed"));
    }
    for (auto& r : c.synthesis) server_.backend().Push(ServiceEndpoint::kSynthesis, r);
    SegmentSynthesizer synth = Make();
    EXPECT_FALSE(synth.SynthesizeSegment("x", Path()));
    EXPECT_EQ(synth.lastError(), c.reason);
    // The reason is shown to the user, so the secret key must not appear in it, whatever the
    // failure.
    EXPECT_EQ(synth.lastError().find(vltest::TestCredentials().secretKey), std::string::npos);
    ASSERT_EQ(prompter_.tips.size(), 1u);
    EXPECT_EQ(prompter_.tips[0].line1, c.notice);
    if (c.refuseKeys) {
      EXPECT_TRUE(server_.backend().Requests(ServiceEndpoint::kSynthesis).empty()) << "text posted without a token";
      EXPECT_EQ(server_.backend().Requests(ServiceEndpoint::kToken).size(), 1u) << "refused keys are not retried";
    }
  }
  // Nothing listens: the service cannot be reached.
  const int port = server_.port();
  // The port was read while the server still ran. After the stop nothing accepts connections
  // there, so the client is refused at once instead of timing out.
  server_.Stop();
  UseOnly(std::make_shared<SpeechClient>(
      vltest::TestCredentials(),
      SpeechEndpoints{"http://127.0.0.1:" + std::to_string(port) + "/oauth/2.0/token",
                      "http://127.0.0.1:" + std::to_string(port) + "/text2audio", ""}));
  prompter_.tips.clear();
  SegmentSynthesizer synth = Make();
  EXPECT_FALSE(synth.SynthesizeSegment("x", Path()));
  EXPECT_EQ(synth.lastError(), "the service could not be reached (connection refused or no route)");
  ASSERT_EQ(prompter_.tips.size(), 1u);
  EXPECT_EQ(prompter_.tips[0].line1, kNetworkNotice);
}

TEST_F(SegmentSynthesizerTest, AStopEndsTheRetryWaitWithoutANotice) {
  server_.backend().Push(ServiceEndpoint::kSynthesis, MakeSynthesisError(503, "busy"));
  SegmentSynthesizer synth = Make();
  // The check is false until the recording wait has stored its first entry, so the first request
  // still goes out and the stop is seen only after the 503.
  synth.SetCancel([this] { return !waits_.empty(); });  // the stop comes during the first wait
  EXPECT_FALSE(synth.SynthesizeSegment("x", Path()));
  EXPECT_EQ(synth.lastError(), "stopped");
  EXPECT_EQ(SynthesisRequests(), 1u) << "no retry after the stop";
  EXPECT_TRUE(prompter_.tips.empty());
  EXPECT_EQ(synth.retryCounter(), 0);
}

TEST(SpeechClientsTest, ReplacedClientStaysAliveForARunningRequest) {
  ScriptedServer server;
  bool fail = false;
  // The maker reads fail and server by reference at each call, so flipping fail later makes the
  // next renewal come back empty. Both are declared before clients and so outlive it.
  SpeechClients clients([&]() -> std::shared_ptr<SpeechClient> {
    if (fail) return nullptr;
    return std::make_shared<SpeechClient>(vltest::TestCredentials(), server.endpoints());
  });
  std::shared_ptr<SpeechClient> held = clients.Get();
  ASSERT_TRUE(held);
  EXPECT_EQ(clients.Get(), held) << "one client until renewed";
  // Watches without owning. After the renewal held is the only reference left, standing in for a
  // request still under way; once it is reset, expiry proves that clients kept no reference of its
  // own.
  std::weak_ptr<SpeechClient> watch = held;
  ASSERT_TRUE(clients.Renew());
  EXPECT_NE(clients.Get(), held);
  EXPECT_FALSE(watch.expired());
  std::string audio;
  held->Synthesize("x", {}, audio);  // the old client still works
  EXPECT_FALSE(audio.empty());
  held.reset();
  EXPECT_TRUE(watch.expired());
  const std::shared_ptr<SpeechClient> current = clients.Get();
  fail = true;
  EXPECT_FALSE(clients.Renew());
  EXPECT_EQ(clients.Get(), current) << "a failed renewal keeps the client";
}

// A segment file that cannot be written is the temporary folder's fault,
// not the network's: no notice, no request, no retry, and the reason says so.
TEST_F(SegmentSynthesizerTest, AnUnwritableSegmentFileIsNoNetworkFailure) {
  SegmentSynthesizer synth = Make();
  // The folder "missing" is never created, so the file cannot be opened. Unlike removed write
  // permission, this also fails when the tests run as root. Zero requests below means that the
  // file is tried before any text is posted.
  EXPECT_FALSE(synth.SynthesizeSegment("\xE4\xBD\xA0", dir_.file("missing/vlconverter0.mp3")));
  EXPECT_TRUE(synth.lastErrorIsLocal());
  EXPECT_EQ(synth.lastError(), "the temporary folder is full or not writable");
  EXPECT_TRUE(prompter_.tips.empty());
  EXPECT_TRUE(waits_.empty());
  EXPECT_EQ(SynthesisRequests(), 0u);
  EXPECT_EQ(synth.retryCounter(), 0);
}

}  // namespace
}  // namespace vl
