#pragma once
// A small HTTP(S) server on a free loopback port for the update and crash
// tests: GET /info answers a scripted body, POST /DoLoadLog.php records the
// form it receives and answers a scripted body. Every request is recorded.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vltest {

struct SeenRequest {
  std::string method;
  std::string path;
  std::string versionInformation;  // the query parameter of GET /info
  std::string body;                // raw
  std::string exception;           // form fields of the POST
  std::string vform;
  size_t fieldCount = 0;
};

class FormServer {
 public:
  // With a certificate and key: HTTPS.
  explicit FormServer(const std::string& cert = "", const std::string& key = "") {
    if (!cert.empty()) {
      server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    } else {
      server_ = std::make_unique<httplib::Server>();
    }
    tls_ = !cert.empty();
    server_->Get("/info", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      Answer(res);
    });
    server_->Post("/DoLoadLog.php", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      Answer(res);
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] {
      server_->listen_after_bind();
      listenEnded_ = true;
    });
    // stop() takes effect only once the accept loop runs (however busy the
    // machine): a Stop() before it would leave the loop blocked for ever.
    while (!server_->is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FormServer() { Stop(); }

  // Also ends a scripted delay still running, so a long one never holds
  // the test up.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  std::string base() const { return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_); }

  void SetReply(std::string body, std::string type = "application/json", int status = 200, int delayMs = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = std::move(body);
    type_ = std::move(type);
    status_ = status;
    delayMs_ = delayMs;
    cut_ = false;
  }
  // Replies wait until ReleaseReplies (or Stop): a service that never
  // answers for as long as a test wants.
  void HoldReplies() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void ReleaseReplies() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    wake_.notify_all();
  }
  // Replies announce 100 bytes, send two and close the connection.
  void CutReplies() {
    std::lock_guard<std::mutex> lock(mutex_);
    cut_ = true;
  }
  std::vector<SeenRequest> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  // Waits until `count` requests have arrived (false after `guardMs`, a
  // hang guard, not a measure).
  bool WaitSeen(size_t count, int guardMs = 120000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return seenChanged_.wait_for(lock, std::chrono::milliseconds(guardMs), [&] { return seen_.size() >= count; });
  }

 private:
  void Record(const httplib::Request& req) {
    SeenRequest s;
    s.method = req.method;
    s.path = req.path;
    s.versionInformation = req.get_param_value("version_information");
    s.body = req.body;
    s.exception = req.get_param_value("exception");
    s.vform = req.get_param_value("vform");
    s.fieldCount = req.params.size();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(std::move(s));
    }
    seenChanged_.notify_all();
  }
  void Answer(httplib::Response& res) {
    std::string body, type;
    int status = 200, delay = 0;
    bool cut = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      body = body_;
      type = type_;
      status = status_;
      delay = delayMs_;
      cut = cut_;
    }
    if (cut) {
      res.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
        sink.write("ok", 2);
        return false;  // the connection closes before the announced length
      });
      return;
    }
    if (delay > 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(delay), [this] { return stopping_; });
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !held_; });
    }
    res.status = status;
    res.set_content(body, type);
  }

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = -1;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable seenChanged_;
  bool cut_ = false;
  bool held_ = false;
  bool stopping_ = false;
  std::string body_ = "ok";
  std::string type_ = "text/plain";
  int status_ = 200;
  int delayMs_ = 0;
  std::vector<SeenRequest> seen_;
};

}  // namespace vltest
