#pragma once
// The request handler served over loopback HTTP or HTTPS (cpp-httplib), with
// a body cap and a bounded worker pool. Used by vocalith-speechd and, on a
// free port, by the tests.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "engine/server/connection_watch.h"
#include "engine/server/speech_backend.h"

namespace httplib {
class Server;
}

namespace vl {

struct SpeechServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;              // 0: pick a free port
  std::string certFile;      // both set: HTTPS
  std::string keyFile;
  size_t maxBodyBytes = size_t{16} << 20;  // larger requests get 413
  int workerThreads = 8;     // read bodies, answer and send replies
  // A worker's read that waits this long ends the connection. (Each
  // connection carries one request; waiting for its head takes no worker.)
  std::chrono::seconds readTimeout{5};
  // Deadlines for a request's headers and body, and the cap on open
  // connections (the rest are answered 503 at once).
  ConnectionLimits limits;
};

class SpeechServer {
 public:
  explicit SpeechServer(std::shared_ptr<ISpeechBackend> backend);
  ~SpeechServer();
  SpeechServer(const SpeechServer&) = delete;
  SpeechServer& operator=(const SpeechServer&) = delete;

  // Binds and starts serving on a thread of its own. False and *why when the
  // certificate cannot be loaded or the address cannot be bound.
  bool Start(const SpeechServerOptions& options, std::string* why = nullptr);
  int port() const { return port_; }
  bool tls() const { return tls_; }
  // Stops accepting, ends open connections and slow replies at once, waits
  // for the serving thread.
  void Stop();
  // Connections cut by a deadline and refused over the cap so far.
  size_t timedOutConnections() const { return watch_ ? watch_->timedOut() : 0; }
  size_t refusedConnections() const { return watch_ ? watch_->refused() : 0; }

 private:
  void Route();
  std::shared_ptr<ISpeechBackend> backend_;
  std::unique_ptr<ConnectionWatch> watch_;  // outlives server_
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};  // the accept loop returned (or never ran)
  std::shared_ptr<std::atomic<bool>> stopping_;
  int port_ = 0;
  bool tls_ = false;
};

}  // namespace vl
