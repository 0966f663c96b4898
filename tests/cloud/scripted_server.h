#pragma once
// A scripted speech service on a free loopback port for the duration of a
// test, plus the addresses a client needs to reach it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cloud/speech_client.h"
#include "engine/server/scripted_backend.h"
#include "engine/server/speech_server.h"

namespace vltest {

class ScriptedServer {
 public:
  explicit ScriptedServer(const vl::SpeechServerOptions& options = {})
      : backend_(std::make_shared<vl::ScriptedBackend>()), server_(backend_) {
    std::string why;
    started_ = server_.Start(options, &why);
    EXPECT_TRUE(started_) << why;
  }

  vl::ScriptedBackend& backend() { return *backend_; }
  std::shared_ptr<vl::ScriptedBackend> shared() { return backend_; }
  int port() const { return server_.port(); }
  std::string base() const {
    return std::string(server_.tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
  }
  vl::SpeechEndpoints endpoints() const {
    return {base() + "/oauth/2.0/token", base() + "/text2audio", base() + "/server_api"};
  }
  void Stop() { server_.Stop(); }

 private:
  std::shared_ptr<vl::ScriptedBackend> backend_;
  vl::SpeechServer server_;
  bool started_ = false;
};

inline vl::SpeechCredentials TestCredentials() {
  return {"12345678", "ApiKey0123456789abcdefGH", "SecretKey0123456789abcdefghijklm"};
}

}  // namespace vltest
