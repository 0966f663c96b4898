#pragma once
// Keeps the HTTP server's connections honest: each must deliver its request
// headers, and then its body, within a deadline (a client that trickles a
// byte now and then is cut off like one that stalls), no more than a set
// number are open at once (the rest get a quick 503), and a stop ends every
// open connection at once instead of waiting out its read time-out.
//
// A new connection does not take a worker until its whole header block (for
// HTTPS, its first handshake record) has arrived: until then it waits here,
// polled with the others on one thread, so silent and dripping clients,
// however many, never keep a worker from a client that sends its request.
//
// The HTTP library hides the sockets it accepts, so they are found in the
// process's own descriptor table: a connected TCP socket whose local port is
// the server's is one of its connections. Each is known by its socket inode,
// which stays unique while it is open.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/fd.h"

namespace vl {

struct ConnectionLimits {
  std::chrono::milliseconds headers{5000};  // from pick-up (or the last reply) to the end of the headers
  std::chrono::milliseconds body{30000};    // from the end of the headers to the handler
  size_t maxConnections = 256;              // open at once, waiting ones included
};

// Hands a connection's task to the worker pool.
using Dispatch = std::function<void(std::function<void()>)>;

class ConnectionWatch {
 public:
  explicit ConnectionWatch(const ConnectionLimits& limits);
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // Starts the deadline checks and the wait for headers for the server
  // listening on `port` (`tls`: its clients speak TLS).
  void Start(int port, bool tls);

  // Called on the accepting thread right after a connection is accepted,
  // with its task. The task goes to `dispatch` once the request's head has
  // arrived (or the connection ended, or its deadline passed, or the server
  // stops); it marks the connection picked up, then runs `serve`. A
  // connection over the cap (or one arriving while stopping) is answered 503
  // and shut down, and its task dispatched at once to let the library close
  // it. `dispatch` must outlive the watch's Stop().
  void Accepted(std::function<void()> serve, const Dispatch& dispatch);

  // The request of the connection from this peer has its headers; is being
  // handled; has been answered (the library then closes it).
  void HeadersRead(const std::string& peerAddress, int peerPort);
  void Handling(const std::string& peerAddress, int peerPort);
  void Replied(const std::string& peerAddress, int peerPort);

  // Refuses new connections and shuts down every open one; ends the checks.
  // The tasks of connections still waiting for their heads are dispatched
  // (each ends at once on its shut socket). Safe to call more than once.
  void Stop();

  // Connections cut by a deadline, and refused over the cap, so far.
  size_t timedOut() const;
  size_t refused() const;

 private:
  // kWaiting: here, for its head; kQueued: for a worker; then the phases a
  // worker's request goes through.
  enum class Phase { kWaiting, kQueued, kHeaders, kBody, kHandling, kRefused };
  struct Connection {
    int fd = -1;
    std::string peer;
    Phase phase = Phase::kQueued;
    std::chrono::steady_clock::time_point since;
    std::function<void()> task;  // while kWaiting
    Dispatch dispatch;
  };
  using Ready = std::vector<std::pair<Dispatch, std::function<void()>>>;
  void Watch();
  void PollWaiting(std::unique_lock<std::mutex>& lock, Ready& ready);
  void CheckDeadlinesLocked(Ready& ready);
  void ReleaseLocked(Connection& c, Phase phase, Ready& ready);
  std::function<void()> PickedUp(ino_t inode, std::function<void()> serve);
  void Advance(const std::string& peer, Phase phase);
  size_t CountOpenLocked() const;
  void DropClosedLocked();

  ConnectionLimits limits_;
  int port_ = 0;
  bool tls_ = false;
  UniqueFd wake_;  // an eventfd: a new connection to wait on, or a stop
  mutable std::mutex mutex_;
  std::map<ino_t, Connection> connections_;
  bool stopping_ = false;
  size_t timedOut_ = 0;
  size_t refused_ = 0;
  std::thread watcher_;
};

}  // namespace vl
