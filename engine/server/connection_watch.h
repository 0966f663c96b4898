#pragma once
// Keeps the HTTP server's connections honest: each must deliver its request
// headers, and then its body, within a deadline (a client that trickles a
// byte now and then is cut off like one that stalls), no more than a set
// number are open at once (the rest get a quick 503), and a stop ends every
// open connection at once instead of waiting out its read time-out.
//
// The HTTP library hides the sockets it accepts, so they are found in the
// process's own descriptor table: a connected TCP socket whose local port is
// the server's is one of its connections. Each is known by its socket inode,
// which stays unique while it is open.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vl {

struct ConnectionLimits {
  std::chrono::milliseconds headers{5000};  // from pick-up (or the last reply) to the end of the headers
  std::chrono::milliseconds body{30000};    // from the end of the headers to the handler
  size_t maxConnections = 64;               // open at once, waiting ones included
};

class ConnectionWatch {
 public:
  explicit ConnectionWatch(const ConnectionLimits& limits);
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // Starts the deadline checks for the server listening on `port`.
  void Start(int port);

  // Called on the accepting thread right after a connection is accepted and
  // before its task is queued. Returns the task to queue: it marks the
  // connection picked up, then runs `serve`. A connection over the cap (or
  // one arriving while stopping) has been answered 503 and shut down; its
  // task only lets the library close it.
  std::function<void()> Accepted(std::function<void()> serve);

  // The request of the connection from this peer has its headers; is being
  // handled; has been answered (the next request's headers are now due).
  void HeadersRead(const std::string& peerAddress, int peerPort);
  void Handling(const std::string& peerAddress, int peerPort);
  void Replied(const std::string& peerAddress, int peerPort);

  // Refuses new connections and shuts down every open one; ends the checks.
  void Stop();

  // Connections cut by a deadline, and refused over the cap, so far.
  size_t timedOut() const;
  size_t refused() const;

 private:
  enum class Phase { kQueued, kHeaders, kBody, kHandling, kRefused };
  struct Connection {
    int fd = -1;
    std::string peer;
    Phase phase = Phase::kQueued;
    std::chrono::steady_clock::time_point since;
  };
  void Watch();
  void Advance(const std::string& peer, Phase phase);
  size_t CountOpenLocked() const;
  void DropClosedLocked();

  ConnectionLimits limits_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<ino_t, Connection> connections_;
  bool stopping_ = false;
  size_t timedOut_ = 0;
  size_t refused_ = 0;
  std::thread watcher_;
};

}  // namespace vl
