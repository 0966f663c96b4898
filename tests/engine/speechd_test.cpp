// vocalith-speechd as a program: it reports the port it picked, serves the
// three requests, refuses oversized bodies, and stops cleanly on a signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>

#include "child_process.h"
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
  const std::vector<std::vector<std::string>> cases = {
      {"--listen", "127.0.0.1:99999"},
      {"--listen", "nohost"},
      {"--backend", "other"},
      {"--tls-cert", dir.file("junk.pem")},
      {"--tls-cert", dir.file("junk.pem"), "--tls-key", dir.file("junk.pem"), "--backend", "scripted"},
      {"--max-body-mib", "0"},
  };
  for (const auto& args : cases) {
    vltest::ChildProcess child;
    std::vector<std::string> argv{kSpeechd};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(child.Start(argv));
    const int rc = child.Wait(10000);
    EXPECT_NE(rc, 0) << args[0] << " " << args[1];
    EXPECT_NE(rc, -1) << "still running with " << args[0];
  }
}

}  // namespace
}  // namespace vl
