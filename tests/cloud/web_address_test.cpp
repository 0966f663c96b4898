// The one address rule: scheme in any letter case, a host, plain http only
// to loopback (raised to https otherwise), and a message that quotes what
// was given.
#include "cloud/web_address.h"

#include <gtest/gtest.h>

namespace {

TEST(WebAddressTest, OneRuleForEveryAddressTable) {
  struct Case {
    const char* given;
    const char* url;  // "" = refused
  } cases[] = {
      {"https://huggingface.co", "https://huggingface.co"},
      {"HTTPS://hf-mirror.example/base", "https://hf-mirror.example/base"},
      {"HTTP://127.0.0.1:8080/m", "http://127.0.0.1:8080/m"},
      {"HtTp://LocalHost:9/x?y=1", "http://LocalHost:9/x?y=1"},
      {"http://[::1]:7/", "http://[::1]:7/"},
      {"http://mirror.example/m", "https://mirror.example/m"},
      {"hTtP://mirror.example/m", "https://mirror.example/m"},
      {"http://127.0.0.1.evil.example/", "https://127.0.0.1.evil.example/"},
      {"http://", ""},
      {"https://", ""},
      {"http:///path", ""},
      {"http:/127.0.0.1/", ""},
      {"ftp://mirror.example", ""},
      {"file:///etc/passwd", ""},
      {"mirror.example", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const vl::WebAddress a = vl::CheckWebAddress(c.given, "HF_ENDPOINT");
    EXPECT_EQ(a.url, c.url) << c.given;
    if (*c.url) {
      EXPECT_EQ(a.problem, "") << c.given;
    } else {
      EXPECT_EQ(a.problem, std::string("HF_ENDPOINT=") + c.given + " is no http:// or https:// address with a host")
          << c.given;
    }
  }
}

}  // namespace
