// The HTTP server reads a request's body only where its headers say soundly
// how long it is: a Content-Length that is no plain number, or two that
// disagree, or one beside a Transfer-Encoding, is answered 400 (the library
// alone read "abc" as 0 and served the request, leaving the body to be read
// as the next one); a POST with no length at all is answered 411 at once
// instead of 400 at the read time-out. Sound lengths are served as before,
// and one over the body cap still gets 413.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/server/scripted_backend.h"
#include "engine/server/speech_server.h"
#include "raw_client.h"

namespace vl {
namespace {

using namespace std::chrono_literals;

constexpr auto kHangGuard = 60s;

// The status code of a raw reply, 0 when there is none.
int StatusOf(const std::string& reply) {
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::stoi(reply.substr(9, 3));
}

TEST(RequestFramingTest, MalformedBodyLengthsAreRefused) {
  struct Case {
    const char* name;
    std::string headers;  // the framing headers, each ending in CRLF
    std::string body;
    int status;
  } cases[] = {
      {"nothing to read", "Content-Length: 0\r\n", "", 200},
      {"a sound length", "Content-Length: 5\r\n", "a=b&c", 200},
      {"the same length twice", "Content-Length: 5\r\nContent-Length: 5\r\n", "a=b&c", 200},
      {"letters", "Content-Length: abc\r\n", "", 400},
      {"no length", "", "", 411},
      {"an empty length (the library drops the header)", "Content-Length: \r\n", "", 411},
      {"negative", "Content-Length: -5\r\n", "a=b&c", 400},
      {"a plus sign", "Content-Length: +5\r\n", "a=b&c", 400},
      {"hexadecimal", "Content-Length: 0x5\r\n", "a=b&c", 400},
      {"a number then letters", "Content-Length: 5abc\r\n", "a=b&c", 400},
      {"a list", "Content-Length: 5, 5\r\n", "a=b&c", 400},
      {"beyond 64 bits", "Content-Length: 99999999999999999999999\r\n", "", 400},
      {"two different lengths", "Content-Length: 5\r\nContent-Length: 7\r\n", "a=b&c", 400},
      {"beside a transfer encoding", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n", 400},
      {"over the body cap", "Content-Length: 999999999999\r\n", "", 413},
  };
  SpeechServer server(std::make_shared<ScriptedBackend>());
  ASSERT_TRUE(server.Start(SpeechServerOptions{}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    // The query alone makes a sound token request: only the framing decides.
    ASSERT_TRUE(client.Send("POST /oauth/2.0/token?grant_type=client_credentials&client_id=k&client_secret=s "
                            "HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
                            c.headers + "\r\n" + c.body));
    // Each connection carries one request, so the reply ends at the close.
    const std::string reply = client.ReadAll(kHangGuard);
    EXPECT_EQ(StatusOf(reply), c.status) << reply;
    if (c.status != 200) {
      EXPECT_EQ(reply.find("access_token"), std::string::npos) << "served: " << reply;
    }
  }
  server.Stop();
}

}  // namespace
}  // namespace vl
