#include "engine/local/espeak_engine.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "engine/local/espeak_host_start.h"
#include "engine/local/espeak_wire.h"
#include "support/paths.h"

namespace vl {

std::string EspeakHostPath() { return JoinPath(GetHelperFolder(), kEspeakHostName); }

EspeakEngine& EspeakEngine::Instance() {
  static EspeakEngine engine(EspeakHostPath());
  return engine;
}

// espeak-ng carries state from one text into the next, and 1.51 cannot be
// reset or restarted in a process (espeak_Terminate blocks in the
// synchronous mode), so the engine lives in a host program that speaks
// each text in a fresh child of its never-used engine. A program of its
// own, started with exec: this process has threads, and a child forked
// from it could only make async-signal-safe calls (a lock another thread
// held at the fork, in the allocator say, would never be released there).
EspeakEngine::EspeakEngine(std::string hostPath) : hostPath_(std::move(hostPath)) { Start(); }

EspeakEngine::~EspeakEngine() { Stop(false); }

bool EspeakEngine::ready() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<bool>(socket_);
}

std::string EspeakEngine::problem() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return problem_;
}

void EspeakEngine::Start() {
  EspeakHostStart started = StartEspeakHost(hostPath_);
  problem_ = started.problem;
  if (!started.socket) return;
  socket_ = std::move(started.socket);
  pid_ = started.pid;
  sampleRate_ = started.sampleRate;
}

void EspeakEngine::Stop(bool kill) {
  socket_.reset();  // the host ends when it reads the end of the stream
  if (pid_ <= 0) return;
  if (kill) ::kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

bool EspeakEngine::Exchange(const std::string& request, uint64_t limit, size_t unitBytes, std::string* payload) {
  if (!socket_) return false;
  const int fd = socket_.get();
  EspeakReplyHead reply{};
  bool ok = WireWrite(fd, request.data(), request.size()) && WireRead(fd, &reply, sizeof reply) &&
            reply.count <= limit;
  if (ok && reply.count > 0) {
    payload->resize(reply.count * unitBytes);
    ok = WireRead(fd, &(*payload)[0], payload->size());
  }
  if (!ok) {
    payload->clear();
    // The host is gone or out of step: the next text goes to a new one.
    Stop(true);
    Start();
    return false;
  }
  return reply.ok != 0;
}

bool EspeakEngine::Synthesize(const std::string& text, const EspeakVoiceSettings& settings,
                              std::vector<int16_t>* samples, double maxSeconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!socket_) return false;
  const uint64_t limit = static_cast<uint64_t>(maxSeconds * sampleRate_);
  EspeakRequestHead head{settings.rate, settings.pitch, settings.range, settings.volume, limit,
                         static_cast<uint32_t>(settings.voiceName.size()), static_cast<uint32_t>(text.size()),
                         kEspeakSpeak};
  std::string bytes;
  if (!Exchange(EspeakRequestBytes(head, settings.voiceName, text), limit, sizeof(int16_t), &bytes)) return false;
  const size_t at = samples->size();
  samples->resize(at + bytes.size() / sizeof(int16_t));
  if (!bytes.empty()) std::memcpy(samples->data() + at, bytes.data(), bytes.size());
  return true;
}

bool EspeakEngine::Phonemize(const std::string& text, const std::string& voiceName,
                             std::vector<std::string>* clauses) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!socket_) return false;
  constexpr uint64_t kLimit = 1 << 20;  // far above what a 2 KB request gives
  EspeakRequestHead head{0, 0, 0, 0, kLimit, static_cast<uint32_t>(voiceName.size()),
                         static_cast<uint32_t>(text.size()), kEspeakPhonemize};
  std::string lines;
  if (!Exchange(EspeakRequestBytes(head, voiceName, text), kLimit, 1, &lines)) return false;
  for (size_t at = 0; at < lines.size();) {
    const size_t nl = lines.find('\n', at);
    const size_t stop = nl == std::string::npos ? lines.size() : nl;
    if (stop > at) clauses->push_back(lines.substr(at, stop - at));
    at = stop + 1;
  }
  return true;
}

}  // namespace vl
