#include "engine/server/connection_watch.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/server/request_head.h"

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

// poll() and reads report the socket readable only once more than `bytes`
// are there (or it is closed).
void SetReadLowMark(int fd, int bytes) { (void)setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes); }

// Ends the connection, but only while fd still is that socket; the library
// closes it when its read fails.
void Cut(const int fd, ino_t inode) {
  if (SocketInode(fd) == inode) shutdown(fd, SHUT_RDWR);
}

}  // namespace

ConnectionWatch::ConnectionWatch(const ConnectionLimits& limits)
    : limits_(limits), wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ConnectionWatch::~ConnectionWatch() { Stop(); }

void ConnectionWatch::Start(int port, bool tls) {
  std::lock_guard<std::mutex> lock(mutex_);
  port_ = port;
  tls_ = tls;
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

std::function<void()> ConnectionWatch::PickedUp(ino_t inode, std::function<void()> serve) {
  return [this, inode, serve = std::move(serve)] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = connections_.find(inode);
      if (it != connections_.end() && it->second.phase == Phase::kQueued) {
        it->second.phase = Phase::kHeaders;
        it->second.since = std::chrono::steady_clock::now();
      }
    }
    serve();
  };
}

void ConnectionWatch::Accepted(std::function<void()> serve, const Dispatch& dispatch) {
  const std::vector<OpenSocket> open = ServerConnections(port_);
  std::unique_lock<std::mutex> lock(mutex_);
  DropClosedLocked();
  const auto now = std::chrono::steady_clock::now();
  ino_t newest = 0;
  for (const OpenSocket& s : open) {
    if (connections_.count(s.inode)) continue;
    Connection c;
    c.fd = s.fd;
    c.peer = s.peer;
    c.since = now;
    c.phase = Phase::kWaiting;
    if (stopping_ || CountOpenLocked() >= limits_.maxConnections) {
      c.phase = Phase::kRefused;
      ++refused_;
      // Best effort, non-blocking: the reply fits any socket buffer.
      const std::string busy = BusyReply();
      (void)send(s.fd, busy.data(), busy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      shutdown(s.fd, SHUT_RDWR);
    }
    connections_.emplace(s.inode, c);
    newest = std::max(newest, s.inode);
  }
  // The socket just accepted is the youngest (inodes count up). One found
  // only now was missed by its own look (its peer already gone, so it had
  // no address) and went straight to a worker then: it is not waiting here.
  for (const OpenSocket& s : open) {
    auto found = connections_.find(s.inode);
    if (s.inode != newest && found->second.phase == Phase::kWaiting && !found->second.task) {
      found->second.phase = Phase::kQueued;
    }
  }
  auto it = connections_.find(newest);
  const bool refused = it != connections_.end() && it->second.phase == Phase::kRefused;
  if (newest == 0 || refused || it == connections_.end() || !wake_) {
    // Refused, or not found (the descriptor table could not be read), or no
    // wake-up to poll with: the library reads it at once.
    if (it != connections_.end() && it->second.phase == Phase::kWaiting) it->second.phase = Phase::kQueued;
    lock.unlock();
    dispatch(PickedUp(newest, std::move(serve)));
    return;
  }
  it->second.task = PickedUp(newest, std::move(serve));
  it->second.dispatch = dispatch;
  lock.unlock();
  const uint64_t one = 1;
  (void)!write(wake_.get(), &one, sizeof one);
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
    // A waiting connection's descriptor is the library's only once its task
    // runs, so it is still open; the others the library closes.
    if (it->second.phase != Phase::kWaiting && SocketInode(it->second.fd) != it->first)
      it = connections_.erase(it);
    else
      ++it;
  }
}

void ConnectionWatch::ReleaseLocked(Connection& c, Phase phase, Ready& ready) {
  SetReadLowMark(c.fd, 1);  // the library's own reads wait for any byte
  c.phase = phase;
  c.since = std::chrono::steady_clock::now();
  if (!c.task) return;
  ready.emplace_back(std::move(c.dispatch), std::move(c.task));
  c.dispatch = nullptr;
  c.task = nullptr;
}

// Waits up to one check interval for a waiting connection to send more (or
// a wake-up); hands on those whose heads are now complete.
void ConnectionWatch::PollWaiting(std::unique_lock<std::mutex>& lock, Ready& ready) {
  std::vector<pollfd> polled{{wake_.get(), POLLIN, 0}};
  std::vector<ino_t> inodes{0};
  for (const auto& entry : connections_) {
    if (entry.second.phase != Phase::kWaiting) continue;
    polled.push_back({entry.second.fd, POLLIN | POLLRDHUP, 0});
    inodes.push_back(entry.first);
  }
  lock.unlock();
  const int events = poll(polled.data(), polled.size(), static_cast<int>(kCheckEvery.count()));
  if (events > 0 && (polled[0].revents & POLLIN)) {
    uint64_t count = 0;
    (void)!read(wake_.get(), &count, sizeof count);
  }
  lock.lock();
  if (events <= 0 || stopping_) return;
  for (size_t i = 1; i < polled.size(); ++i) {
    if (polled[i].revents == 0) continue;
    auto it = connections_.find(inodes[i]);
    if (it == connections_.end() || it->second.phase != Phase::kWaiting) continue;
    // A peer that has closed its side sends no more: what it did send is
    // the library's to answer or drop.
    const bool ended = (polled[i].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    size_t have = 0;
    if (ended || PeekRequestHead(it->second.fd, tls_, &have) == HeadState::kReady) {
      ReleaseLocked(it->second, Phase::kQueued, ready);
    } else {
      // Woken again only when more than this has arrived: a dripping client
      // costs one look per byte, not a busy loop over bytes already seen.
      SetReadLowMark(it->second.fd, static_cast<int>(have) + 1);
    }
  }
}

void ConnectionWatch::CheckDeadlinesLocked(Ready& ready) {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    Connection& c = it->second;
    const bool inHead = c.phase == Phase::kWaiting || c.phase == Phase::kHeaders;
    const bool late = (inHead && now - c.since > limits_.headers) ||
                      (c.phase == Phase::kBody && now - c.since > limits_.body);
    if (!late) continue;
    Cut(c.fd, it->first);
    ++timedOut_;
    // Cut once; listed until the library closes it. A waiting one's task
    // runs now and finds its socket shut.
    if (c.phase == Phase::kWaiting) ReleaseLocked(c, Phase::kRefused, ready);
    else c.phase = Phase::kRefused;
  }
}

void ConnectionWatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    Ready ready;
    PollWaiting(lock, ready);
    if (stopping_) break;
    DropClosedLocked();
    CheckDeadlinesLocked(ready);
    lock.unlock();
    for (auto& [dispatch, task] : ready) dispatch(std::move(task));
    lock.lock();
  }
}

void ConnectionWatch::Stop() {
  Ready ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (const auto& entry : connections_) Cut(entry.second.fd, entry.first);
  }
  if (wake_) {
    const uint64_t one = 1;
    (void)!write(wake_.get(), &one, sizeof one);
  }
  if (watcher_.joinable()) watcher_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  // Any accepted since are cut by Accepted (stopping_ is set).
  for (auto& entry : connections_) {
    Cut(entry.second.fd, entry.first);
    if (entry.second.phase == Phase::kWaiting) ReleaseLocked(entry.second, Phase::kRefused, ready);
  }
  for (auto& [dispatch, task] : ready) dispatch(std::move(task));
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
