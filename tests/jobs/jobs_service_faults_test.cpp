// Both jobs against a real scripted service over loopback HTTP and HTTPS:
// what the user is told when the service refuses the keys or its
// certificate is not trusted, and that a stop ends a transfer the service
// never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/server/scripted_backend.h"
#include "cloud/speech_client.h"
#include "engine/server/service_replies.h"
#include "engine/server/speech_server.h"
#include "support/paths.h"
#include "tests/common/test_support.h"
#include "tests/jobs/jobs_fixture.h"

namespace {

using namespace std::chrono_literals;
using vl::ServiceEndpoint;
using vltest::JobsHarness;
using vltest::TempDir;

const vl::SpeechCredentials kKeys{"app", "ApiKeyThatMustNotShow", "SecretThatMustNotShow"};
const char kKeysNotice[] = "云端服务拒绝了账号的 APIKey 或 SecretKey，";
const char kServiceNotice[] = "云端服务出错，未能完成转换，";

// A self-signed certificate for 127.0.0.1, made with openssl.
struct TestCertificate {
  TempDir dir;
  std::string cert = dir.file("cert.pem");
  std::string key = dir.file("key.pem");
  bool Make() {
    std::string log;
    return vltest::RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                            "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                            "subjectAltName=IP:127.0.0.1,DNS:localhost"},
                           &log) == 0;
  }
};

// A scripted service on a free loopback port, installed as the jobs'
// clients (and their renewals).
class HttpService {
 public:
  explicit HttpService(const vl::SpeechServerOptions& options = {})
      : backend_(std::make_shared<vl::ScriptedBackend>()), server_(backend_) {
    std::string why;
    EXPECT_TRUE(server_.Start(options, &why)) << why;
    const std::string base =
        std::string(server_.tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(server_.port());
    const vl::SpeechEndpoints endpoints{base + "/oauth/2.0/token", base + "/text2audio", base + "/server_api"};
    auto factory = [endpoints] {
      vl::TransportSettings settings;
      settings.connectTimeoutMs = 2000;
      // Only a stop ends a transfer early here.
      settings.totalTimeoutMs = 600000;
      settings.uploadTotalTimeoutMs = 600000;
      settings.lowSpeedSeconds = 600;
      return std::make_shared<vl::SpeechClient>(kKeys, endpoints, settings);
    };
    clients_ = std::make_unique<vl::SpeechClients>(factory);
    vltest::InstallServiceClients(clients_.get());
  }
  ~HttpService() {
    vltest::InstallServiceClients(nullptr);
    server_.Stop();
  }
  vl::ScriptedBackend& backend() { return *backend_; }

 private:
  std::shared_ptr<vl::ScriptedBackend> backend_;
  vl::SpeechServer server_;
  std::unique_ptr<vl::SpeechClients> clients_;
};

class ServiceFaultsJobTest : public ::testing::Test {
 protected:
  void SetUp() override { vl::DeleteFilesInFolder(vl::GetTempFolder()); }
  // A text to speak or a recording to recognise.
  std::string Source(bool speech) {
    if (!speech) {
      const std::string path = src.file("words.txt");
      vltest::WriteFile(path, "你好，世界。");
      return path;
    }
    const std::string path = src.file("words.wav");
    vltest::MakeToneWav(path, 3);
    return path;
  }
  TempDir src, out;
};

TEST_F(ServiceFaultsJobTest, RefusedKeysAndUntrustedCertificatesAreNamed) {
  ASSERT_TRUE(vltest::HaveTool("openssl"));
  TestCertificate tls;
  ASSERT_TRUE(tls.Make());
  enum Fault { kKeysRefused, kUntrustedCertificate };
  struct Case {
    const char* name;
    Fault fault;
    bool speech;  // speech to text, else text to speech
    const char* reason;
    const char* notice;  // its first line: the keys, or the service (not the network)
  } cases[] = {
      {"synthesis, keys refused", kKeysRefused, false, "the service refused the API key or secret key", kKeysNotice},
      {"recognition, keys refused", kKeysRefused, true, "the service refused the API key or secret key", kKeysNotice},
      {"synthesis, untrusted certificate", kUntrustedCertificate, false,
       "the service's TLS certificate was not trusted", kServiceNotice},
      {"recognition, untrusted certificate", kUntrustedCertificate, true,
       "the service's TLS certificate was not trusted", kServiceNotice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vl::SpeechServerOptions options;
    if (c.fault == kUntrustedCertificate) {
      options.certFile = tls.cert;
      options.keyFile = tls.key;
    }
    HttpService service(options);
    if (c.fault == kKeysRefused) {
      // Every token request is refused, the renewed client's too.
      service.backend().SetDefault(ServiceEndpoint::kToken,
                                   vl::MakeTokenError(401, "invalid_client", "Client authentication failed"));
    }
    JobsHarness jobs;
    ASSERT_EQ(jobs.AddAndProbe({Source(c.speech)},
                               c.speech ? vl::ConversionMode::kSpeechToText : vl::ConversionMode::kTextToSpeech)
                  .succeeded,
              1);
    const vl::CommandOutcome done =
        jobs.ConvertList(c.speech ? vl::FormatCode::kTxt : vl::FormatCode::kMp3, out.path());
    EXPECT_EQ(done.succeeded, 0);
    const vl::ItemOutcome outcome = jobs.ItemOutcomes().at(0);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find(c.reason), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.error.find("network or service failure"), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.error.find("MustNotShow"), std::string::npos) << "a secret in the reason";
    EXPECT_EQ(jobs.prompter.FirstLines(), std::vector<std::string>{c.notice}) << "one notice per item";
    // Nothing goes out without a token (and nothing at all before the certificate is trusted).
    EXPECT_TRUE(service.backend().Requests(ServiceEndpoint::kSynthesis).empty());
    EXPECT_TRUE(service.backend().Requests(ServiceEndpoint::kRecognition).empty());
    EXPECT_TRUE(vltest::FilesIn(out.path()).empty());
  }
}

TEST_F(ServiceFaultsJobTest, AStopCancelsARequestTheServiceNeverAnswers) {
  for (bool speech : {false, true}) {
    SCOPED_TRACE(speech ? "recognition" : "synthesis");
    HttpService service;
    vl::ServiceReply never = speech ? vl::MakeRecognitionResult("late") : vl::MakeAudioReply("late");
    never.delayMs = 600000;
    service.backend().SetDefault(speech ? ServiceEndpoint::kRecognition : ServiceEndpoint::kSynthesis, never);
    JobsHarness jobs;
    ASSERT_EQ(jobs.AddAndProbe({Source(speech)}, speech ? vl::ConversionMode::kSpeechToText : vl::ConversionMode::kTextToSpeech).succeeded, 1);
    jobs.StartConvertList(speech ? vl::FormatCode::kTxt : vl::FormatCode::kMp3, out.path());
    const ServiceEndpoint hanging = speech ? ServiceEndpoint::kRecognition : ServiceEndpoint::kSynthesis;
    for (int i = 0; i < 1000 && service.backend().Requests(hanging).empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(service.backend().Requests(hanging).size(), 1u) << "the request never reached the service";
    std::this_thread::sleep_for(200ms);  // the transfer is now waiting for the reply

    // The service answers in ten minutes and the client waits that long:
    // only the stop can end the transfer before the guard, which tells a hang.
    ASSERT_TRUE(jobs.StopList(60s)) << "hung: the stop did not end the transfer";
    ASSERT_TRUE(jobs.dispatcher()->WaitUntilIdle(60s)) << "hung";
    const vl::ItemOutcome outcome = jobs.ItemOutcomes().at(0);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("stopped"), std::string::npos) << outcome.error;
    EXPECT_TRUE(jobs.prompter.Shown().empty()) << "a stop shows no network notice";
    EXPECT_EQ(service.backend().Requests(hanging).size(), 1u) << "no retry after a stop";
    EXPECT_TRUE(vltest::FilesIn(out.path()).empty());
  }
}

}  // namespace
