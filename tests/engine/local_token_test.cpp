// Tokens of the local engine: any credentials get one, requests must carry
// one that was issued here and has not expired.
#include <gtest/gtest.h>
#include <json/value.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "engine/local/local_backend.h"
#include "engine/local/token_registry.h"
#include "tests/engine/local_test_util.h"

namespace {

using vltest::ReplyJson;

// The backend takes whatever id and secret it is given, even none; expires_in is 30 * 86400 =
// 2592000 seconds.
TEST(LocalToken, AnyCredentialsGetAThirtyDayToken) {
  auto backend = vl::MakeLocalSpeechBackend();
  struct Case {
    const char *id, *secret;
  } cases[] = {{"", ""}, {"abcdefghijklmnopqrstuvwx", "0123456789abcdef0123456789abcdef"}, {"x", ""}};
  // A set drops duplicates, so three entries at the end prove that the three tokens differ.
  std::set<std::string> seen;
  for (const Case& c : cases) {
    vl::ServiceReply r = backend->Token(vltest::TokenRequest(c.id, c.secret));
    ASSERT_EQ(r.status, 200);
    Json::Value v = ReplyJson(r.body);
    ASSERT_TRUE(v["access_token"].isString()) << r.body;
    EXPECT_EQ(v["expires_in"].asInt64(), 2592000);
    EXPECT_GE(v["access_token"].asString().size(), 32u);
    seen.insert(v["access_token"].asString());
  }
  EXPECT_EQ(seen.size(), 3u) << "every token request gets a fresh token";
}

TEST(LocalToken, WrongGrantTypeRefused) {
  auto backend = vl::MakeLocalSpeechBackend();
  // The trailing space in the last value shows that the grant type is compared exactly.
  for (const char* grant : {"", "password", "client_credentials "}) {
    vl::ServiceRequest req = vltest::TokenRequest("a", "b");
    req.params["grant_type"] = grant;
    vl::ServiceReply r = backend->Token(req);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(ReplyJson(r.body)["error"].asString(), "unsupported_grant_type");
    EXPECT_FALSE(ReplyJson(r.body).isMember("access_token"));
  }
}

TEST(LocalToken, ExpiredTokenRefusedBySynthesisAndRecognition) {
  // The lambda in the options shares this clock, so moving it here moves the backend's time
  // without waiting. It is atomic because the backend may read it from another thread.
  auto now = std::make_shared<std::atomic<int64_t>>(1700000000);
  vl::LocalEngineOptions options;
  options.recognizers = 1;
  options.clock = [now] { return now->load(); };
  auto backend = vl::MakeLocalSpeechBackend(options);
  std::string token = vltest::TokenFrom(*backend);
  ASSERT_FALSE(token.empty());
  // 3200 zero bytes are 1600 samples, a tenth of a second of silence at 16 kHz.
  std::string pcm(3200, '\0');

  *now += 2592000 - 1;
  // At an age of 2591999 seconds the token still works; one second later, at exactly its lifetime,
  // both calls refuse it, each with its own error number.
  EXPECT_EQ(backend->Synthesize(vltest::SynthesisRequest(token, "ok")).contentType, "audio/mp3");
  EXPECT_EQ(vltest::ErrNo(backend->Recognize(vltest::RecognitionRequest(token, pcm))), 0);

  *now += 1;
  EXPECT_EQ(vltest::ErrNo(backend->Synthesize(vltest::SynthesisRequest(token, "late"))), 502);
  EXPECT_EQ(vltest::ErrNo(backend->Recognize(vltest::RecognitionRequest(token, pcm))), 3302);
}

// Tokens belong to the backend that issued them, even when both live in one process.
TEST(LocalToken, TokenOfAnotherEngineRefused) {
  auto a = vl::MakeLocalSpeechBackend();
  auto b = vl::MakeLocalSpeechBackend();
  std::string fromA = vltest::TokenFrom(*a);
  EXPECT_EQ(vltest::ErrNo(b->Synthesize(vltest::SynthesisRequest(fromA, "x"))), 502);
}

TEST(TokenRegistry, OldestDroppedPastTheCapExpiredOnesFirst) {
  int64_t now = 1000;
  // Lifetime 100 seconds, at most three tokens. The clock reads now by reference, so now is
  // declared first and outlives the registry.
  vl::TokenRegistry registry(100, [&now] { return now; }, 3);
  std::string t1 = registry.Issue();
  std::string t2 = registry.Issue();
  std::string t3 = registry.Issue();
  EXPECT_TRUE(registry.IsValid(t1));
  std::string t4 = registry.Issue();  // cap 3: t1 goes
  EXPECT_FALSE(registry.IsValid(t1));
  EXPECT_TRUE(registry.IsValid(t2));
  EXPECT_TRUE(registry.IsValid(t4));
  // t4 was issued at 1000, so at 1100 its age equals the lifetime and it is already invalid; t5
  // counts from 1100.
  now += 100;  // all expired
  EXPECT_FALSE(registry.IsValid(t4));
  std::string t5 = registry.Issue();
  EXPECT_TRUE(registry.IsValid(t5));
  EXPECT_FALSE(registry.IsValid(""));
}

}  // namespace
