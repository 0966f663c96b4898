// vocalith-speechd as a program: it reports the port it picked, serves the
// three requests, refuses oversized bodies, and stops cleanly on a signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "child_process.h"
#include "raw_client.h"
#include "cloud/json_fields.h"
#include "cloud/speech_client.h"
#include "cloud/speech_transport.h"
#include "tests/common/test_support.h"

namespace vl {
namespace {

const std::string kSpeechd = vltest::BinDir() + "/vocalith-speechd";

// Starts the program and reads the port from its first line.
int StartSpeechd(vltest::ChildProcess& child, std::vector<std::string> args, std::string* line = nullptr) {
  args.insert(args.begin(), kSpeechd);
  if (!child.Start(args)) return -1;
  std::string first;
  if (!child.ReadLine(first, 10000)) return -1;
  if (line) *line = first;
  std::smatch m;
  if (!std::regex_search(first, m, std::regex("^listening on 127\\.0\\.0\\.1:([0-9]+) "))) return -1;
  return std::stoi(m[1]);
}

SpeechEndpoints Endpoints(const std::string& scheme, int port) {
  const std::string base = scheme + "://127.0.0.1:" + std::to_string(port);
  return {base + "/oauth/2.0/token", base + "/text2audio", base + "/server_api"};
}

TEST(SpeechdTest, ServesAndStopsOnEachSignal) {
  for (int sig : {SIGTERM, SIGINT}) {
    vltest::ChildProcess child;
    const int port = StartSpeechd(child, {"--backend", "scripted"});
    ASSERT_GT(port, 0);
    SpeechClient client({"1", "key", "secret"}, Endpoints("http", port));
    std::string audio;
    const Json::Value r = client.Synthesize("hello", {{"per", "0"}}, audio);
    EXPECT_FALSE(audio.empty());
    const unsigned char pcm[4] = {1, 2, 3, 4};
    std::string text;
    EXPECT_TRUE(FirstResultText(client.Recognize(pcm, 4, "pcm", 16000, {{"dev_pid", "1737"}, {"lan", "en"}}), text));
    EXPECT_EQ(text, "scripted");
    ASSERT_TRUE(child.Signal(sig));
    EXPECT_EQ(child.Wait(10000), 0) << "signal " << sig;
  }
}

TEST(SpeechdTest, RefusesBodiesOverTheCap) {
  vltest::ChildProcess child;
  const int port = StartSpeechd(child, {"--backend", "scripted", "--max-body-mib", "1"});
  ASSERT_GT(port, 0);
  SpeechTransport transport;
  std::string response;
  ReplyInfo info;
  const std::string big(2 << 20, 'a');
  transport.PostBody("http://127.0.0.1:" + std::to_string(port) + "/server_api", nullptr, big,
                     nullptr, response, &info, true);
  EXPECT_EQ(info.httpStatus, 413);
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(10000), 0);
}

TEST(SpeechdTest, ServesHttpsWithTheGivenCertificate) {
  ASSERT_TRUE(vltest::HaveTool("openssl"));
  vltest::TempDir dir;
  ASSERT_EQ(vltest::RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                             dir.file("k.pem"), "-out", dir.file("c.pem"), "-days", "2", "-subj",
                             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}),
            0);
  vltest::ChildProcess child;
  std::string line;
  const int port = StartSpeechd(child, {"--backend", "scripted", "--tls-cert", dir.file("c.pem"),
                                        "--tls-key", dir.file("k.pem")}, &line);
  ASSERT_GT(port, 0) << line;
  EXPECT_NE(line.find("https"), std::string::npos);
  TransportSettings trusting;
  trusting.caFile = dir.file("c.pem");
  SpeechClient client({"1", "key", "secret"}, Endpoints("https", port), trusting);
  EXPECT_EQ(client.ObtainAccessToken(), "scripted-token-1");
  SpeechClient untrusting({"1", "key", "secret"}, Endpoints("https", port));
  EXPECT_EQ(untrusting.ObtainAccessToken(), "");
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(10000), 0);
}

TEST(SpeechdTest, BadCommandLines) {
  vltest::TempDir dir;
  vltest::WriteFile(dir.file("junk.pem"), "not a certificate");
  ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
  // A usage error exits 2 whichever check finds it; a certificate that
  // cannot be loaded is a failed start (1).
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {{"--listen", "127.0.0.1:99999"}, 2},
      {{"--listen", "nohost"}, 2},
      {{"--listen"}, 2},
      {{"--backend", "other"}, 2},
      {{"--tls-cert", dir.file("junk.pem")}, 2},
      {{"--tls-cert", dir.file("junk.pem"), "--tls-key", dir.file("junk.pem"), "--backend", "scripted"}, 1},
      {{"--max-body-mib", "0"}, 2},
      {{"--max-body-mib", "257"}, 2},
      {{"--client-timeout", "0"}, 2},
      {{"--client-timeout", "-5"}, 2},
      {{"--threads", "0"}, 2},
      {{"--threads", "abc"}, 2},
      {{"--threads", "65"}, 2},
      {{"--max-connections", "0"}, 2},
      {{"--max-connections", "513"}, 2},
      {{"--no-such-option"}, 2},
      {{"stray-argument"}, 2},
      // A models folder that cannot be used is not a silent fallback.
      {{"--models", dir.file("junk.pem")}, 2},
      {{"--models", dir.file("dangling")}, 2},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    vltest::ChildProcess child;
    std::vector<std::string> argv{kSpeechd};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(child.Start(argv));
    std::string line;
    EXPECT_FALSE(child.ReadLine(line, 10000)) << shown << "started: " << line;
    EXPECT_EQ(child.Wait(10000), c.exitCode) << shown;
  }
  vltest::ChildProcess help;
  ASSERT_TRUE(help.Start({kSpeechd, "--help"}));
  EXPECT_EQ(help.Wait(10000), 0) << "--help is no error";
}


// Off loopback the service needs --allow-remote and credentials of its own;
// every refusal comes before anything is bound.
TEST(SpeechdTest, RemoteAddressesNeedAllowRemoteAndOwnCredentials) {
  vltest::TempDir dir;
  vltest::WriteFile(dir.file("nokeys.ini"), "[App]\nAPIKey=\nSecretKey=\n");
  vltest::WriteFile(dir.file("keyonly.ini"), "[App]\nAPIKey=k\n");
  const std::vector<std::vector<std::string>> refused = {
      {"--listen", "0.0.0.0:0"},
      {"--listen", "[::]:0"},
      {"--listen", "192.0.2.7:0"},
      {"--listen", "speech.example:0"},
      {"--listen", "0:0"},
      {"--listen", "0.0.0.0:0", "--allow-remote", "--settings", dir.file("nokeys.ini")},
      {"--listen", "0.0.0.0:0", "--allow-remote", "--settings", dir.file("keyonly.ini")},
      {"--listen", "0.0.0.0:0", "--allow-remote", "--settings", dir.file("missing.ini")},
      {"--listen", "127.0.0.1:0", "--settings", dir.file("nokeys.ini")},
  };
  for (const auto& args : refused) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    vltest::ChildProcess child;
    std::vector<std::string> argv{kSpeechd, "--backend", "scripted"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(child.Start(argv));
    std::string line;
    EXPECT_FALSE(child.ReadLine(line, 10000)) << shown << "printed: " << line;
    EXPECT_EQ(child.Wait(10000), 2) << shown;
  }
  // Loopback in all its spellings needs neither.
  for (const char* host : {"127.0.0.1:0", "127.9.8.7:0"}) {
    vltest::ChildProcess child;
    std::string line;
    ASSERT_TRUE(child.Start({kSpeechd, "--backend", "scripted", "--listen", host}));
    ASSERT_TRUE(child.ReadLine(line, 10000)) << host;
    EXPECT_EQ(line.rfind("listening on ", 0), 0u) << line;
    ASSERT_TRUE(child.ReadLine(line, 10000));
    EXPECT_EQ(line, "loopback only; any credentials get a token");
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(10000), 0);
  }
}

TEST(SpeechdTest, WithItsOwnSettingsOnlyThoseCredentialsGetAToken) {
  vltest::TempDir dir;
  const std::string settings = dir.file("service.ini");
  vltest::WriteFile(settings, "[App]\nAPIKey=ServiceKey\nSecretKey=ServiceSecret\n");
  vltest::ChildProcess child;
  std::string line;
  const int port = StartSpeechd(child, {"--backend", "scripted", "--allow-remote", "--settings", settings});
  ASSERT_GT(port, 0);
  ASSERT_TRUE(child.ReadLine(line, 10000));
  EXPECT_EQ(line, "loopback only; tokens only for the APIKey and SecretKey in " + settings);

  SpeechClient stranger({"1", "any", "credentials"}, Endpoints("http", port));
  std::string audio;
  const Json::Value refused = stranger.Synthesize("hello", {{"per", "0"}}, audio);
  EXPECT_TRUE(audio.empty());
  EXPECT_EQ(refused["token_error"].asString(), "invalid_client") << refused.toStyledString();

  // A made-up token is no way round it.
  SpeechTransport transport;
  std::string reply;
  ASSERT_EQ(transport.PostForm(Endpoints("http", port).synthesisUrl,
                               {{"tex", "hi"}, {"tok", "scripted-token-1"}, {"cuid", "c"}, {"ctp", "1"}, {"lan", "zh"}},
                               reply),
            0);
  Json::Value doc;
  ASSERT_TRUE(ParseJson(reply, doc));
  EXPECT_EQ(IntegerMemberText(doc, "err_no"), "502");

  SpeechClient owner({"1", "ServiceKey", "ServiceSecret"}, Endpoints("http", port));
  owner.Synthesize("hello", {{"per", "0"}}, audio);
  EXPECT_FALSE(audio.empty());
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(10000), 0);
}

// Half-sent requests do not hold up a stop. They are given ten minutes to
// finish, far beyond the guard, so only the signal's handling can end the
// program in time; it closes them unanswered.
TEST(SpeechdTest, SigtermWithHalfSentRequestsOpenExitsAtOnce) {
  constexpr int kHangGuardMs = 60000;
  vltest::ChildProcess child;
  const int port = StartSpeechd(child, {"--backend", "scripted", "--client-timeout", "600"});
  ASSERT_GT(port, 0);
  std::vector<std::unique_ptr<vltest::RawClient>> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(std::make_unique<vltest::RawClient>(port));
    ASSERT_TRUE(slow.back()->Send("POST /text2audio HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n"));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the server now reads them
  for (auto& client : slow) EXPECT_FALSE(client->ClosedByPeer(std::chrono::milliseconds(0))) << "closed before the stop";
  ASSERT_TRUE(child.Running());
  ASSERT_TRUE(child.Signal(SIGTERM));
  const int status = child.Wait(kHangGuardMs);
  ASSERT_NE(status, -1) << "hung: the stop waited for the half-sent requests";
  EXPECT_EQ(status, 0);
  for (auto& client : slow) {
    EXPECT_EQ(client->ReadAll(std::chrono::milliseconds(kHangGuardMs)), "") << "a half-sent request was answered";
    EXPECT_TRUE(client->ClosedByPeer(std::chrono::milliseconds(0)));
  }
}

}  // namespace
}  // namespace vl
