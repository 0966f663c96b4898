// The HTTP server against clients that never finish their requests (raw
// sockets on 127.0.0.1): they are cut off at their deadlines so the others
// are served, connections over the cap are refused at once, and a stop ends
// them all without waiting for their read time-outs. And the credential gate
// a service open to other machines stands behind.
//
// Every other way out of a wait (the server's per-read time-out, a long
// deadline, the client's own time-out) is put minutes away, beyond the
// guards: only the mechanism under test can end the wait before a guard
// tells a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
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
#include "tests/common/test_support.h"

namespace vl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vltest::RawClient;

// Only a hang runs into it.
constexpr auto kHangGuard = 60s;
// Beyond the guard: a wait this long is no way out within a test. The read
// time-out is kept nearer, so a broken case fails soon after its guard.
constexpr auto kNever = 10min;
constexpr auto kReadTimeout = 90s;

const char kHalfHeaders[] = "POST /oauth/2.0/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-";
const char kHeadersOfABody[] =
    "POST /text2audio HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: 1000\r\n\r\nctp=1&";

// Options under which a silent connection is never dropped by a read
// time-out within a test, and no deadline strikes unless a case sets one.
SpeechServerOptions PatientOptions() {
  SpeechServerOptions options;
  options.readTimeout = kReadTimeout;
  options.limits.headers = kNever;
  options.limits.body = kNever;
  return options;
}

// A token request through the real client, which waits up to the guard
// (over HTTPS when given the certificate to trust).
bool TokenAnswered(int port, const std::string& caFile = "") {
  TransportSettings patient;
  patient.connectTimeoutMs = static_cast<int>(std::chrono::milliseconds(kHangGuard).count());
  patient.totalTimeoutMs = patient.connectTimeoutMs;
  patient.lowSpeedSeconds = static_cast<int>(std::chrono::seconds(kHangGuard).count());
  patient.caFile = caFile;
  SpeechTransport transport(patient);
  std::string reply;
  const std::string scheme = caFile.empty() ? "http" : "https";
  const int code = transport.GetQuery(scheme + "://127.0.0.1:" + std::to_string(port) + "/oauth/2.0/token",
                                      {{"grant_type", "client_credentials"}, {"client_id", "k"}, {"client_secret", "s"}},
                                      reply);
  return code == 0 && reply.find("access_token") != std::string::npos;
}

// How many of the clients the server closed before one shared guard ran out.
size_t ClosedByPeerWithinGuard(std::vector<std::unique_ptr<RawClient>>& clients) {
  const auto until = Clock::now() + kHangGuard;
  size_t closed = 0;
  for (auto& c : clients) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (c->ClosedByPeer(std::max(left, 0ms))) ++closed;
  }
  return closed;
}

// Opens `count` connections that each send `bytes` and then nothing more.
std::vector<std::unique_ptr<RawClient>> Stalled(int port, size_t count, const char* bytes) {
  std::vector<std::unique_ptr<RawClient>> clients;
  for (size_t i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<RawClient>(port));
    EXPECT_TRUE(clients.back()->connected());
    EXPECT_TRUE(clients.back()->Send(bytes));
  }
  return clients;
}

// The server stops within the guard; a stop left waiting for its clients'
// read time-outs (minutes away) fails here as a hang.
void ExpectStops(SpeechServer& server) {
  std::future<void> stopped = std::async(std::launch::async, [&] { server.Stop(); });
  EXPECT_EQ(stopped.wait_for(kHangGuard), std::future_status::ready) << "hung: the stop waited for its clients";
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
    SpeechServerOptions options = PatientOptions();
    options.workerThreads = 8;
    options.limits.headers = 1500ms;
    options.limits.body = 2000ms;
    SpeechServer server(std::make_shared<ScriptedBackend>());
    ASSERT_TRUE(server.Start(options));
    // As many slow clients as there are workers, none of which a read
    // time-out would drop: without deadlines nobody else is served.
    auto slow = Stalled(server.port(), static_cast<size_t>(options.workerThreads),
                        c.slowness == kStallInBody ? kHeadersOfABody : kHalfHeaders);
    std::atomic<bool> trickling{c.slowness == kTrickleHeaders};
    std::thread trickle([&] {
      for (int i = 0; trickling && i < 1000; ++i) {
        for (auto& s : slow) s->Send("X");
        std::this_thread::sleep_for(300ms);
      }
    });
    std::this_thread::sleep_for(200ms);  // every worker now holds a client slow in its body
    EXPECT_EQ(server.timedOutConnections(), 0u) << "cut before the deadline";
    EXPECT_TRUE(TokenAnswered(server.port())) << "hung: a normal client waited out the slow ones";
    // Those slow in their headers hold no worker; those slow in the body
    // do, and the answer could only come from a worker a deadline had freed.
    if (c.slowness == kStallInBody) {
      EXPECT_GE(server.timedOutConnections(), 1u) << "answered before any slow client was cut";
    }
    EXPECT_EQ(ClosedByPeerWithinGuard(slow), slow.size()) << "a slow client was never cut off";
    trickling = false;
    trickle.join();
    EXPECT_EQ(server.timedOutConnections(), slow.size()) << "every slow client is counted once";
    EXPECT_EQ(server.refusedConnections(), 0u);
    ExpectStops(server);
  }
}

// A certificate for 127.0.0.1 made by openssl in `dir`; false without it.
bool MakeCertificate(vltest::TempDir& dir) {
  return vltest::RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir.file("k.pem"),
                          "-out", dir.file("c.pem"), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                          "subjectAltName=IP:127.0.0.1"}) == 0;
}

// Hundreds of clients that connect and then send nothing, or drip their
// request a byte at a time, with no deadline or read time-out to end them
// within the test: a client that sends its request is served all the same,
// and none of them is dropped to make room. Over HTTPS the drip is of the
// first handshake record.
TEST(SpeechServerLimitsTest, ClientsWaitingForTheirHeadersHoldNoWorker) {
  constexpr size_t kClients = 200;
  struct Case {
    const char* name;
    size_t dripping;  // of kClients; the others are silent
    bool tls;
  } cases[] = {{"silent", 0, false},
               {"dripping", kClients, false},
               {"half and half", kClients / 2, false},
               {"half and half over https", kClients / 2, true}};
  vltest::TempDir dir;
  ASSERT_TRUE(MakeCertificate(dir));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechServerOptions options = PatientOptions();
    options.workerThreads = 2;
    options.limits.maxConnections = kClients + 8;
    if (c.tls) {
      options.certFile = dir.file("c.pem");
      options.keyFile = dir.file("k.pem");
    }
    SpeechServer server(std::make_shared<ScriptedBackend>());
    ASSERT_TRUE(server.Start(options));
    // A TLS handshake record announcing 512 bytes, or a request's start.
    const std::string dripStart = c.tls ? std::string("\x16\x03\x01\x02\x00", 5) : std::string(kHalfHeaders);
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (size_t i = 0; i < kClients; ++i) {
      waiting.push_back(std::make_unique<RawClient>(server.port()));
      ASSERT_TRUE(waiting.back()->connected());
    }
    std::atomic<bool> dripping{true};
    std::thread drip([&] {
      for (size_t i = 0; i < c.dripping; ++i) waiting[i]->Send(dripStart.substr(0, 1));
      for (size_t sent = 1; dripping && sent < 400; ++sent) {
        for (size_t i = 0; i < c.dripping; ++i) {
          waiting[i]->Send(sent < dripStart.size() ? dripStart.substr(sent, 1) : std::string("X"));
        }
        std::this_thread::sleep_for(20ms);
      }
    });
    const auto asked = Clock::now();
    EXPECT_TRUE(TokenAnswered(server.port(), c.tls ? dir.file("c.pem") : "")) << "hung: the waiting clients held the workers";
    std::printf("%s: answered after %.3f s\n", c.name,
                std::chrono::duration<double>(Clock::now() - asked).count());
    dripping = false;
    drip.join();
    EXPECT_EQ(server.timedOutConnections(), 0u);
    EXPECT_EQ(server.refusedConnections(), 0u);
    size_t dropped = 0;
    for (auto& w : waiting) dropped += w->ClosedByPeer(0ms) ? 1 : 0;
    EXPECT_EQ(dropped, 0u) << "waiting clients were dropped";
    std::future<void> stopped = std::async(std::launch::async, [&] { server.Stop(); });
    EXPECT_EQ(ClosedByPeerWithinGuard(waiting), waiting.size()) << "the stop left connections open";
    EXPECT_EQ(stopped.wait_for(kHangGuard), std::future_status::ready) << "hung: the stop waited for its clients";
  }
}

TEST(SpeechServerLimitsTest, ConnectionsOverTheCapAreRefusedAtOnce) {
  SpeechServerOptions options = PatientOptions();  // only the cap is at work here
  options.workerThreads = 2;
  options.limits.maxConnections = 4;
  SpeechServer server(std::make_shared<ScriptedBackend>());
  ASSERT_TRUE(server.Start(options));
  auto open = Stalled(server.port(), options.limits.maxConnections, kHalfHeaders);
  std::this_thread::sleep_for(100ms);
  RawClient extra(server.port());
  ASSERT_TRUE(extra.connected());
  // Only a refusal answers within the guard: the open ones hold their
  // places for minutes and no worker would read the extra one before.
  const std::string reply = extra.ReadAll(kHangGuard);
  EXPECT_EQ(reply.rfind("HTTP/1.1 503 ", 0), 0u) << "hung or not refused: " << reply;
  EXPECT_NE(reply.find("{\"error\":\"server_busy\"}"), std::string::npos);
  EXPECT_EQ(server.refusedConnections(), 1u);
  // Refused while the others still held their places: none had ended.
  EXPECT_EQ(server.timedOutConnections(), 0u);
  for (auto& o : open) EXPECT_FALSE(o->ClosedByPeer(0ms)) << "an open connection was dropped to make room";

  // Once the slow ones are gone there is room again.
  open.clear();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(TokenAnswered(server.port()));
  EXPECT_EQ(server.refusedConnections(), 1u);
  ExpectStops(server);
}

TEST(SpeechServerLimitsTest, StopEndsIdleAndSlowConnectionsAtOnce) {
  SpeechServer server(std::make_shared<ScriptedBackend>());
  ASSERT_TRUE(server.Start(PatientOptions()));
  auto slow = Stalled(server.port(), 4, kHalfHeaders);
  for (auto& s : Stalled(server.port(), 4, kHeadersOfABody)) slow.push_back(std::move(s));
  slow.push_back(std::make_unique<RawClient>(server.port()));  // idle: sends nothing
  std::this_thread::sleep_for(200ms);
  for (auto& s : slow) ASSERT_FALSE(s->ClosedByPeer(0ms)) << "ended before the stop";
  // The clients' read time-outs and deadlines are minutes away: only the
  // stop can close them within the guard, and only then does it return.
  std::future<void> stopped = std::async(std::launch::async, [&] { server.Stop(); });
  EXPECT_EQ(ClosedByPeerWithinGuard(slow), slow.size()) << "the stop left connections open";
  EXPECT_EQ(stopped.wait_for(kHangGuard), std::future_status::ready) << "hung: the stop waited for its clients";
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
