#include "engine/server/speech_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "engine/server/content_length.h"
#include "engine/server/request_handler.h"
#include "engine/server/url_form.h"

namespace vl {

namespace {

// How long an endless body keeps streaming when the peer never gives up.
constexpr auto kEndlessBodyLimit = std::chrono::seconds(60);
constexpr size_t kEndlessBlock = 64 * 1024;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

ServiceRequest ToServiceRequest(const httplib::Request& in) {
  ServiceRequest req;
  req.method = in.method;
  req.path = in.path;
  const size_t q = in.target.find('?');
  if (q != std::string::npos) ParseUrlEncoded(in.target.substr(q + 1), req.params);
  for (const auto& [name, value] : in.headers) req.headers.emplace(Lower(name), value);
  req.contentType = in.get_header_value("Content-Type");
  req.body = in.body;
  return req;
}

// 400 for a body whose length the headers do not give soundly (411 for a
// POST that gives none); the connection closes after it, its remaining
// bytes unread.
bool RefuseBadFraming(const httplib::Request& req, httplib::Response& res) {
  std::vector<std::string> lengths;
  const auto range = req.headers.equal_range("Content-Length");
  for (auto it = range.first; it != range.second; ++it) lengths.push_back(it->second);
  const bool chunked = req.has_header("Transfer-Encoding");
  std::string problem = ContentLengthProblem(lengths, chunked);
  int status = 400;
  // Without either header the library would read the body until the peer
  // closes, and answer 400 only at its read time-out.
  if (problem.empty() && lengths.empty() && !chunked && req.method == "POST") {
    problem = "a POST needs a Content-Length";
    status = 411;
  }
  if (problem.empty()) return false;
  res.status = status;
  res.set_header("Connection", "close");
  res.set_content("{\"error\":\"bad_request\",\"error_description\":\"" + problem + "\"}", "application/json");
  return true;
}

// Sleeps in short slices so a stopping server does not wait out a delay.
void Delay(int ms, const std::atomic<bool>& stopping) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void SendReply(const ServiceReply& reply, httplib::Response& res,
               std::shared_ptr<std::atomic<bool>> stopping) {
  res.status = reply.status;
  if (reply.endlessBody) {
    res.set_chunked_content_provider(
        reply.contentType, [stopping, start = std::chrono::steady_clock::now()](
                               size_t, httplib::DataSink& sink) {
          static const std::string block(kEndlessBlock, 'x');
          if (*stopping || std::chrono::steady_clock::now() - start > kEndlessBodyLimit) return false;
          return sink.write(block.data(), block.size());
        });
    return;
  }
  if (reply.dripBytesPerSecond > 0) {
    // The whole length announced, one byte at a time: only the peer's own
    // time-out (or a stop) ends it early.
    auto body = std::make_shared<std::string>(reply.body);
    const int pauseMs = std::max(1, 1000 / reply.dripBytesPerSecond);
    res.set_content_provider(body->size(), reply.contentType,
                             [body, pauseMs, stopping](size_t offset, size_t, httplib::DataSink& sink) {
                               Delay(pauseMs, *stopping);
                               if (*stopping) return false;
                               return sink.write(body->data() + offset, 1);
                             });
    return;
  }
  if (reply.closeMidReply) {
    // Announce the whole length, deliver half, then drop the connection.
    auto body = std::make_shared<std::string>(reply.body);
    res.set_content_provider(body->size(), reply.contentType,
                             [body](size_t offset, size_t, httplib::DataSink& sink) {
                               const size_t half = body->size() / 2;
                               if (offset >= half) return false;
                               return sink.write(body->data() + offset, half - offset);
                             });
    return;
  }
  res.set_content(reply.body, reply.contentType.c_str());
}

// The library's worker pool, with every accepted connection handed to the
// watch, which passes it on to a worker once its request's head is in.
class WatchedQueue : public httplib::TaskQueue {
 public:
  WatchedQueue(size_t threads, ConnectionWatch& watch) : pool_(threads), watch_(watch) {}
  void enqueue(std::function<void()> fn) override {
    watch_.Accepted(std::move(fn), [this](std::function<void()> task) { pool_.enqueue(std::move(task)); });
  }
  // The connections still waiting go to the pool before it ends, so each
  // is closed; nothing is dispatched to the pool after this.
  void shutdown() override {
    watch_.Stop();
    pool_.shutdown();
  }

 private:
  httplib::ThreadPool pool_;
  ConnectionWatch& watch_;
};

}  // namespace

SpeechServer::SpeechServer(std::shared_ptr<ISpeechBackend> backend)
    : backend_(std::move(backend)), stopping_(std::make_shared<std::atomic<bool>>(false)) {}

SpeechServer::~SpeechServer() { Stop(); }

bool SpeechServer::Start(const SpeechServerOptions& options, std::string* why) {
  auto fail = [why](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (server_) return fail("already started");
  if (!backend_) return fail("no backend");
  *stopping_ = false;
  tls_ = !options.certFile.empty() || !options.keyFile.empty();
  if (tls_) {
    auto ssl = std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
    if (!ssl->is_valid()) return fail("cannot load the TLS certificate or key");
    server_ = std::move(ssl);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  const size_t threads = static_cast<size_t>(std::max(1, options.workerThreads));
  watch_ = std::make_unique<ConnectionWatch>(options.limits);
  ConnectionWatch* watch = watch_.get();
  server_->new_task_queue = [threads, watch] { return new WatchedQueue(threads, *watch); };
  server_->set_payload_max_length(options.maxBodyBytes);
  const auto readSeconds = static_cast<time_t>(std::max<std::chrono::seconds::rep>(1, options.readTimeout.count()));
  server_->set_read_timeout(readSeconds, 0);
  server_->set_write_timeout(30, 0);
  server_->set_keep_alive_timeout(readSeconds);
  // One request per connection: a worker never waits on an idle
  // keep-alive connection, which only the watch may do (clients reconnect).
  server_->set_keep_alive_max_count(1);
  server_->set_pre_routing_handler([watch](const httplib::Request& req, httplib::Response& res) {
    watch->HeadersRead(req.remote_addr, req.remote_port);
    if (RefuseBadFraming(req, res)) return httplib::Server::HandlerResponse::Handled;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_logger([watch](const httplib::Request& req, const httplib::Response&) {
    watch->Replied(req.remote_addr, req.remote_port);
  });
  Route();
  // The library listens with a backlog of 5; eight clients connecting at
  // once would see dropped SYNs and a one-second retransmit. Keep the
  // socket so the backlog can be raised once it listens.
  auto listenFd = std::make_shared<int>(-1);
  server_->set_socket_options([listenFd](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    *listenFd = sock;
  });
  port_ = options.port == 0 ? server_->bind_to_any_port(options.host)
                            : (server_->bind_to_port(options.host, options.port) ? options.port : -1);
  if (port_ <= 0) {
    server_.reset();
    watch_.reset();
    return fail("cannot listen on " + options.host + ":" + std::to_string(options.port));
  }
  if (*listenFd >= 0) ::listen(*listenFd, SOMAXCONN);
  watch_->Start(port_, tls_);
  listenEnded_ = false;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listenEnded_ = true;
  });
  // stop() only takes effect once the accept loop runs: wait for it (or for
  // the loop to have given up), so a Stop() right after Start() cannot leave
  // the loop running, however long a busy machine takes to start it.
  while (!server_->is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void SpeechServer::Route() {
  auto handle = [backend = backend_, stopping = stopping_, watch = watch_.get()](const httplib::Request& in,
                                                                                 httplib::Response& res) {
    watch->Handling(in.remote_addr, in.remote_port);
    ServiceReply reply = HandleServiceRequest(*backend, ToServiceRequest(in));
    if (reply.delayMs > 0) Delay(reply.delayMs, *stopping);
    SendReply(reply, res, stopping);
  };
  for (const char* path : {kTokenPath, kSynthesisPath, kRecognitionPath}) {
    server_->Get(path, handle);
    server_->Post(path, handle);
  }
}

void SpeechServer::Stop() {
  if (!server_) return;
  *stopping_ = true;
  watch_->Stop();  // idle and slow connections end now, not at their read time-out
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  watch_.reset();
}

}  // namespace vl
