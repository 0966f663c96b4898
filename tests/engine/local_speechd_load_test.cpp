// vocalith-speechd with the local engine under load: concurrent clients
// mixing synthesis and recognition over loopback HTTP.
#include <gtest/gtest.h>
#include <httplib.h>
#include <json/value.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cloud/http_text.h"
#include "engine/local/pcm_bytes.h"
#include "tests/common/test_support.h"
#include "tests/engine/child_process.h"
#include "tests/engine/local_test_util.h"

namespace {

// Starts a speech server as a child process, drives it from several threads at once and checks
// that every request succeeds while resident memory stays bounded. The server wrapper learns the
// port from the child's first output line, and each thread builds its own HTTP client for that
// port. A client must fetch a token before either kind of request, since both send it. A warm-up
// round sets the memory baseline, the measured round runs against it, and stopping the server
// comes last because the memory and liveness checks need it running.
constexpr int kClients = 8;
constexpr int kRequestsPerClient = 50;
constexpr auto kRunLimit = std::chrono::seconds(240);

// vocalith-speechd as a child process on a free loopback port.
class SpeechdProcess {
 public:
  bool Start() {
    std::vector<std::string> args = {vltest::BinDir() + "/vocalith-speechd", "--listen", "127.0.0.1:0",
                                     "--backend", "local", "--threads", "8"};
    if (!child_.Start(args)) return false;
    std::string line;
    if (!child_.ReadLine(line, 30000)) return false;
    size_t colon = line.rfind(':', line.find(' ', line.find("127.0.0.1")));
    if (line.find("listening on 127.0.0.1:") != 0 || colon == std::string::npos) return false;
    port_ = std::atoi(line.c_str() + colon + 1);
    return port_ > 0;
  }

  // Sends SIGTERM and waits; true when it exited with status 0.
  bool Stop() { return child_.Signal(SIGTERM) && child_.Wait(5000) == 0; }

  // Resident memory in KiB, from /proc.
  long RssKib() const {
    std::ifstream in("/proc/" + std::to_string(child_.pid()) + "/status");
    for (std::string line; std::getline(in, line);) {
      // Skips the six characters of the label; atol then passes over the padding and stops at the
      // unit.
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    // Reached when the status file can't be opened or has no such line. The test's baseline
    // assertion rejects this value, and std::max ignores it while sampling the peak.
    return -1;
  }

  bool Alive() { return child_.Running(); }
  int port() const { return port_; }

 private:
  vltest::ChildProcess child_;
  int port_ = 0;
};

struct ClientResult {
  int ok = 0;
  std::string firstError;
};

class Client {
 public:
  Client(int port, std::string speechBody) : http_("127.0.0.1", port), speech_(std::move(speechBody)) {
    http_.set_connection_timeout(10);
    http_.set_read_timeout(60);
    http_.set_write_timeout(60);
  }

  bool FetchToken() {
    auto r = http_.Get("/oauth/2.0/token?client_id=k&client_secret=s&grant_type=client_credentials&");
    if (!r || r->status != 200) return false;
    // A reply without the field yields an empty string, which counts as failure below.
    token_ = vltest::ReplyJson(r->body)["access_token"].asString();
    return !token_.empty();
  }

  // One request; empty when it succeeded, else what went wrong.
  std::string Synthesis(int n) {
    // The number n fixes the whole request, so a failure can be repeated: 8 gives the third text
    // with " 8" appended, per 0 and spd 8.
    static const char* kTexts[] = {"你好，世界。", "Load test sentence number", "混合 mixed 文本"};
    std::string text = std::string(kTexts[n % 3]) + " " + std::to_string(n);
    std::string body = vl::EncodeFormFields({{"ctp", "1"}, {"cuid", "loadtest"}, {"lan", "zh"},
                                             {"per", std::to_string(n % 2)}, {"pit", "5"},
                                             {"spd", std::to_string(n % 10)}, {"tex", text},
                                             {"tok", token_}, {"vol", "5"}});
    auto r = http_.Post("/text2audio", body, "application/x-www-form-urlencoded");
    // The result holds no response after a transport failure, so this test must come before any
    // use of r->.
    if (!r) return "synthesis: transport error " + httplib::to_string(r.error());
    if (r->status != 200 || r->get_header_value("Content-Type") != "audio/mp3" || r->body.size() < 200)
      return "synthesis: " + std::to_string(r->status) + " " + r->body.substr(0, 200);
    return std::string();
  }

  std::string Recognition() {
    // "len" is the size of the raw audio, not of its longer Base64 form: 16000 16-bit samples make
    // 32000 bytes.
    std::string body = "{\"channel\":\"1\",\"cuid\":\"loadtest\",\"dev_pid\":\"1737\",\"format\":\"pcm\","
                       "\"lan\":\"en\",\"len\":" + std::to_string(speech_.size()) +
                       ",\"rate\":\"16000\",\"speech\":\"" + vltest::EncodeBase64(speech_) +
                       "\",\"token\":\"" + token_ + "\"}";
    auto r = http_.Post("/server_api", body, "application/json");
    if (!r) return "recognition: transport error " + httplib::to_string(r.error());
    Json::Value v = vltest::ReplyJson(r->body);
    // The isInt test must precede asInt, which throws on a value it can't convert.
    if (r->status != 200 || !v["err_no"].isInt() || v["err_no"].asInt() != 0 || !v["result"].isArray())
      return "recognition: " + std::to_string(r->status) + " " + r->body.substr(0, 200);
    return std::string();
  }

 private:
  httplib::Client http_;
  std::string speech_;
  std::string token_;
};

TEST(LocalSpeechd, EightClientsFiftyRequestsEachMixed) {
  std::vector<vltest::Utterance> utterances = vltest::LibrivoxUtterances();
  ASSERT_FALSE(utterances.empty()) << "pocketsphinx-testdata is not installed";
  std::vector<int16_t> samples = vltest::ReadWavSamples(utterances[1].wavPath);
  // The min matters because resize would pad a shorter recording with zeros.
  samples.resize(std::min<size_t>(samples.size(), 16000));  // 1 s
  std::string speech = vl::PcmBytes(samples);

  SpeechdProcess server;
  ASSERT_TRUE(server.Start()) << "vocalith-speechd did not start";

  // Warm-up: every worker gets its decoder, so later growth means a leak.
  {
    std::vector<std::thread> warm;
    for (int i = 0; i < kClients; ++i) {
      warm.emplace_back([&] {
        Client c(server.port(), speech);
        if (c.FetchToken()) {
          c.Recognition();
          c.Synthesis(0);
        }
      });
    }
    for (auto& t : warm) t.join();
  }
  // Read only after the warm-up threads have joined, so that their requests are part of the
  // baseline.
  long warmRss = server.RssKib();
  ASSERT_GT(warmRss, 0);

  auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  // Sized before the threads start: each one keeps a reference to its own element, so no lock is
  // needed and the vector must not grow.
  std::vector<ClientResult> results(kClients);
  std::vector<std::thread> threads;
  long peakRss = warmRss;
  std::atomic<int> running{kClients};
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      Client c(server.port(), speech);
      ClientResult& res = results[i];
      if (!c.FetchToken()) res.firstError = "token request failed";
      // Stops at the client's first error. Adding i to n staggers the recognitions: client 0 sends
      // them at n = 3, 7, 11 and client 1 at n = 2, 6, 10.
      for (int n = 0; n < kRequestsPerClient && res.firstError.empty(); ++n) {
        // Checked between requests only, so a call already in progress can run past the deadline.
        if (std::chrono::steady_clock::now() > deadline) {
          res.firstError = "time limit reached";
          break;
        }
        // One request in four is a recognition: it costs far more CPU.
        std::string err = (n + i) % 4 == 3 ? c.Recognition() : c.Synthesis(n + i);
        if (err.empty()) ++res.ok;
        else res.firstError = err;
      }
      // Every way out of the loop must reach this line, or the sampling loop below would never
      // end.
      --running;
    });
  }
  // Sample memory while the clients run (bounded by the clients' own end).
  while (running > 0) {
    peakRss = std::max(peakRss, server.RssKib());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  for (auto& t : threads) t.join();
  long endRss = server.RssKib();

  int total = 0;
  for (const ClientResult& r : results) {
    total += r.ok;
    EXPECT_EQ(r.firstError, "");
  }
  // 8 clients times 50 requests makes 400; a client that stopped early also lacks the requests it
  // never sent.
  EXPECT_EQ(total, kClients * kRequestsPerClient);
  EXPECT_TRUE(server.Alive());
  std::printf("vocalith-speechd RSS: after warm-up %ld KiB, peak %ld KiB, end %ld KiB\n", warmRss,
              peakRss, endRss);
  // Requests hold a few MB each at most; the decoders are already loaded.
  // An address-sanitizer build keeps freed blocks in quarantine (hundreds
  // of MB), so its resident size says nothing; its leak check does instead.
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(peakRss, warmRss + 64 * 1024);
  // Tighter than the peak limit, as no request is in progress any more. Values are in KiB, so this
  // allows 32 MiB of growth.
  EXPECT_LT(endRss, warmRss + 32 * 1024);
#endif
  EXPECT_TRUE(server.Stop()) << "vocalith-speechd did not stop cleanly on SIGTERM";
}

}  // namespace
