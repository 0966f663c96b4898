#include "engine/server/connection_watch.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vl {

namespace {

constexpr auto kCheckEvery = std::chrono::milliseconds(100);
// The quick answer to a connection over the cap.
std::string BusyReply() {
  const std::string body = "{\"error\":\"server_busy\"}";
  return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

struct OpenSocket {
  int fd;
  ino_t inode;
  std::string peer;
};

ino_t SocketInode(int fd);

// "address:port" of a socket address.
std::string AddressText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "";
  int port = 0;
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  return std::string(text) + ":" + std::to_string(port);
}

int LocalPort(int fd) {
  sockaddr_storage local{};
  socklen_t size = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return -1;
  if (local.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in&>(local).sin_port);
  if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6&>(local).sin6_port);
  return -1;
}

// The inode of fd when it is a socket; 0 otherwise.
ino_t SocketInode(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return 0;
  return st.st_ino;
}

// Every connected socket of this process whose local port is `port`: the
// connections the server has accepted (its listening socket has no peer).
std::vector<OpenSocket> ServerConnections(int port) {
  std::vector<OpenSocket> found;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return found;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    const ino_t inode = SocketInode(static_cast<int>(fd));
    if (inode == 0 || LocalPort(static_cast<int>(fd)) != port) continue;
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
    found.push_back({static_cast<int>(fd), inode, AddressText(peer)});
  }
  closedir(dir);
  return found;
}

// Ends the connection, but only while fd still is that socket; the library
// closes it when its read fails.
void Cut(const int fd, ino_t inode) {
  if (SocketInode(fd) == inode) shutdown(fd, SHUT_RDWR);
}

}  // namespace

ConnectionWatch::ConnectionWatch(const ConnectionLimits& limits) : limits_(limits) {}

ConnectionWatch::~ConnectionWatch() { Stop(); }

void ConnectionWatch::Start(int port) {
  std::lock_guard<std::mutex> lock(mutex_);
  port_ = port;
  stopping_ = false;
  if (!watcher_.joinable()) watcher_ = std::thread([this] { Watch(); });
}

size_t ConnectionWatch::CountOpenLocked() const {
  size_t open = 0;
  for (const auto& entry : connections_) {
    if (entry.second.phase != Phase::kRefused) ++open;
  }
  return open;
}

std::function<void()> ConnectionWatch::Accepted(std::function<void()> serve) {
  const std::vector<OpenSocket> open = ServerConnections(port_);
  std::lock_guard<std::mutex> lock(mutex_);
  DropClosedLocked();
  const auto now = std::chrono::steady_clock::now();
  ino_t newest = 0;
  for (const OpenSocket& s : open) {
    if (connections_.count(s.inode)) continue;
    Connection c;
    c.fd = s.fd;
    c.peer = s.peer;
    c.since = now;
    const bool refuse = stopping_ || CountOpenLocked() >= limits_.maxConnections;
    if (refuse) {
      c.phase = Phase::kRefused;
      ++refused_;
      // Best effort, non-blocking: the reply fits any socket buffer.
      const std::string busy = BusyReply();
      (void)send(s.fd, busy.data(), busy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      shutdown(s.fd, SHUT_RDWR);
    }
    connections_.emplace(s.inode, c);
    newest = s.inode;
  }
  return [this, newest, serve = std::move(serve)] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = connections_.find(newest);
      if (it != connections_.end() && it->second.phase == Phase::kQueued) {
        it->second.phase = Phase::kHeaders;
        it->second.since = std::chrono::steady_clock::now();
      }
    }
    serve();
  };
}

void ConnectionWatch::Advance(const std::string& peer, Phase phase) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : connections_) {
    if (entry.second.peer != peer || entry.second.phase == Phase::kRefused) continue;
    entry.second.phase = phase;
    entry.second.since = std::chrono::steady_clock::now();
  }
}

void ConnectionWatch::HeadersRead(const std::string& address, int port) {
  Advance(address + ":" + std::to_string(port), Phase::kBody);
}

void ConnectionWatch::Handling(const std::string& address, int port) {
  Advance(address + ":" + std::to_string(port), Phase::kHandling);
}

void ConnectionWatch::Replied(const std::string& address, int port) {
  Advance(address + ":" + std::to_string(port), Phase::kHeaders);
}

void ConnectionWatch::DropClosedLocked() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (SocketInode(it->second.fd) != it->first)  // closed by the library
      it = connections_.erase(it);
    else
      ++it;
  }
}

void ConnectionWatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, kCheckEvery, [this] { return stopping_; });
    if (stopping_) break;
    const auto now = std::chrono::steady_clock::now();
    DropClosedLocked();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      Connection& c = it->second;
      const bool late = (c.phase == Phase::kHeaders && now - c.since > limits_.headers) ||
                        (c.phase == Phase::kBody && now - c.since > limits_.body);
      if (late) {
        Cut(c.fd, it->first);
        c.phase = Phase::kRefused;  // cut once; listed until the library closes it
        ++timedOut_;
      }
    }
  }
}

void ConnectionWatch::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (const auto& entry : connections_) Cut(entry.second.fd, entry.first);
  }
  wake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  // Any accepted since are cut by Accepted (stopping_ is set).
  for (const auto& entry : connections_) Cut(entry.second.fd, entry.first);
}

size_t ConnectionWatch::timedOut() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timedOut_;
}

size_t ConnectionWatch::refused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_;
}

}  // namespace vl
