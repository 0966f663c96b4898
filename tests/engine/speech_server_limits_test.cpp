// The HTTP server against clients that never finish their requests (raw
// sockets on 127.0.0.1): they are cut off at their deadlines so the others
// are served, connections over the cap are refused at once, and a stop ends
// them all without waiting for their read time-outs. And the credential gate
// a service open to other machines stands behind.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/speech_transport.h"
#include "engine/server/credential_gate.h"
#include "engine/server/json_document.h"
#include "engine/server/request_handler.h"
#include "engine/server/scripted_backend.h"
#include "engine/server/speech_server.h"
#include "raw_client.h"

namespace vl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using vltest::RawClient;

const char kHalfHeaders[] = "POST /oauth/2.0/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-";
const char kHeadersOfABody[] =
    "POST /text2audio HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: 1000\r\n\r\nctp=1&";

// A token request through the real client; the seconds it took and whether a token came.
bool TokenAnswered(int port, double* seconds) {
  SpeechTransport transport;
  std::string reply;
  const auto start = Clock::now();
  const int code = transport.GetQuery("http://127.0.0.1:" + std::to_string(port) + "/oauth/2.0/token",
                                      {{"grant_type", "client_credentials"}, {"client_id", "k"}, {"client_secret", "s"}},
                                      reply);
  *seconds = SecondsSince(start);
  return code == 0 && reply.find("access_token") != std::string::npos;
}

TEST(SpeechServerLimitsTest, SlowClientsAreCutOffAndTheOthersServed) {
  enum Slowness { kStallInHeaders, kTrickleHeaders, kStallInBody };
  struct Case {
    const char* name;
    Slowness slowness;
  } cases[] = {{"stall in the headers", kStallInHeaders},
               {"a byte of headers every 300 ms", kTrickleHeaders},
               {"stall in the body", kStallInBody}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechServerOptions options;
    options.workerThreads = 8;
    options.limits.headers = 1500ms;
    options.limits.body = 2000ms;
    SpeechServer server(std::make_shared<ScriptedBackend>());
    ASSERT_TRUE(server.Start(options));
    // As many slow clients as there are workers: without deadlines nobody else is served.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < options.workerThreads; ++i) {
      slow.push_back(std::make_unique<RawClient>(server.port()));
      ASSERT_TRUE(slow.back()->connected());
      ASSERT_TRUE(slow.back()->Send(c.slowness == kStallInBody ? kHeadersOfABody : kHalfHeaders));
    }
    std::atomic<bool> trickling{c.slowness == kTrickleHeaders};
    std::thread trickle([&] {
      // Never silent for as long as the per-read time-out: only the deadline ends these.
      for (int i = 0; trickling && i < 100; ++i) {
        for (auto& s : slow) s->Send("X");
        std::this_thread::sleep_for(300ms);
      }
    });
    std::this_thread::sleep_for(200ms);  // every worker now holds a slow client
    double seconds = 0;
    EXPECT_TRUE(TokenAnswered(server.port(), &seconds));
    std::printf("%s: answered after %.2f s\n", c.name, seconds);
    EXPECT_LT(seconds, 8.0) << "a normal client waited out the slow ones";
    for (auto& s : slow) EXPECT_TRUE(s->ClosedByPeer(3000ms)) << "a slow client was never cut off";
    trickling = false;
    trickle.join();
    EXPECT_GE(server.timedOutConnections(), static_cast<size_t>(options.workerThreads));
    server.Stop();
  }
}

TEST(SpeechServerLimitsTest, ConnectionsOverTheCapAreRefusedAtOnce) {
  SpeechServerOptions options;
  options.workerThreads = 2;
  options.limits.maxConnections = 4;
  options.limits.headers = 60s;  // only the cap is at work here
  SpeechServer server(std::make_shared<ScriptedBackend>());
  ASSERT_TRUE(server.Start(options));
  std::vector<std::unique_ptr<RawClient>> open;
  for (size_t i = 0; i < options.limits.maxConnections; ++i) {
    open.push_back(std::make_unique<RawClient>(server.port()));
    ASSERT_TRUE(open.back()->Send(kHalfHeaders));
  }
  std::this_thread::sleep_for(100ms);
  RawClient extra(server.port());
  ASSERT_TRUE(extra.connected());
  const auto start = Clock::now();
  const std::string reply = extra.ReadAll(5000ms);
  const double seconds = SecondsSince(start);
  std::printf("refused after %.3f s\n", seconds);
  EXPECT_EQ(reply.rfind("HTTP/1.1 503 ", 0), 0u) << reply;
  EXPECT_NE(reply.find("{\"error\":\"server_busy\"}"), std::string::npos);
  EXPECT_LT(seconds, 4.0);
  EXPECT_EQ(server.refusedConnections(), 1u);

  // Once the slow ones are gone there is room again.
  open.clear();
  std::this_thread::sleep_for(300ms);
  double answered = 0;
  EXPECT_TRUE(TokenAnswered(server.port(), &answered));
  const auto stop = Clock::now();
  server.Stop();
  EXPECT_LT(SecondsSince(stop), 10.0);
}

TEST(SpeechServerLimitsTest, StopEndsIdleAndSlowConnectionsAtOnce) {
  SpeechServerOptions options;
  options.limits.headers = 60s;
  options.limits.body = 60s;
  SpeechServer server(std::make_shared<ScriptedBackend>());
  ASSERT_TRUE(server.Start(options));
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(std::make_unique<RawClient>(server.port()));
    ASSERT_TRUE(slow.back()->Send(i % 2 ? kHalfHeaders : kHeadersOfABody));
  }
  slow.push_back(std::make_unique<RawClient>(server.port()));  // idle: sends nothing
  std::this_thread::sleep_for(200ms);
  const auto start = Clock::now();
  server.Stop();
  const double seconds = SecondsSince(start);
  std::printf("stop with %zu slow connections: %.3f s\n", slow.size(), seconds);
  EXPECT_LT(seconds, 3.0) << "the stop waited for the clients' read time-outs";
  for (auto& s : slow) EXPECT_TRUE(s->ClosedByPeer(1000ms));
}

// A token only for the gate's own credentials; audio only with a token it gave.
TEST(CredentialGateTest, TokensOnlyForItsOwnCredentials) {
  auto inner = std::make_shared<ScriptedBackend>();
  CredentialGate gate(inner, {"GateKey", "GateSecret"});
  auto tokenFor = [&](const std::string& id, const std::string& secret) {
    ServiceRequest req;
    req.method = "GET";
    req.path = kTokenPath;
    req.params = {{"grant_type", "client_credentials"}, {"client_id", id}, {"client_secret", secret}};
    return HandleServiceRequest(gate, req);
  };
  struct Case {
    std::string id, secret;
    bool token;
  } cases[] = {
      {"GateKey", "GateSecret", true},  {"GateKey", "GateSecreT", false}, {"GateKey", "GateSecret2", false},
      {"GateKey", "GateSecre", false},  {"OtherKey", "GateSecret", false}, {"GateSecret", "GateKey", false},
      {"any", "credentials", false},
  };
  std::string issued;
  for (const Case& c : cases) {
    const ServiceReply reply = tokenFor(c.id, c.secret);
    Json::Value doc;
    ASSERT_TRUE(ParseJsonObject(reply.body, doc)) << reply.body;
    EXPECT_EQ(reply.status, c.token ? 200 : 401) << c.id << "/" << c.secret;
    EXPECT_EQ(doc["access_token"].isString(), c.token);
    if (c.token) {
      issued = doc["access_token"].asString();
    } else {
      EXPECT_EQ(doc["error"].asString(), "invalid_client");
    }
  }
  EXPECT_EQ(inner->Requests(ServiceEndpoint::kToken).size(), 1u) << "a refused request reached the backend";

  auto synthesis = [&](const std::string& token) {
    ServiceRequest req;
    req.method = "POST";
    req.path = kSynthesisPath;
    req.contentType = "application/x-www-form-urlencoded";
    req.body = "ctp=1&cuid=c&lan=zh&tex=hi&tok=" + token + "&";
    return HandleServiceRequest(gate, req);
  };
  EXPECT_EQ(synthesis(issued).contentType, "audio/mp3");
  Json::Value refused;
  ASSERT_TRUE(ParseJsonObject(synthesis("scripted-token-99").body, refused));
  EXPECT_EQ(refused["err_no"].asInt(), 502) << "a token the gate never gave was taken";
  EXPECT_EQ(inner->Requests(ServiceEndpoint::kSynthesis).size(), 1u);
  // A gate without credentials gives no token at all.
  CredentialGate empty(inner, {"", ""});
  ServiceRequest req;
  req.method = "GET";
  req.path = kTokenPath;
  req.params = {{"grant_type", "client_credentials"}, {"client_id", "x"}, {"client_secret", "y"}};
  EXPECT_EQ(HandleServiceRequest(empty, req).status, 401);
}

}  // namespace
}  // namespace vl
