#include "engine/local/espeak_engine.h"

#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// libespeak-ng 1.51 opens an audio device while it initialises, whatever
// the output mode: it asks libpcaudio for one, which connects to
// PulseAudio (creating its folders in the user's home and runtime folders)
// or opens ALSA. Synthesis here only ever collects samples in memory, so
// the program answers that request itself with "no device"; espeak-ng then
// never touches one. The definition in the program takes precedence over
// libpcaudio's for every library the program loads.
extern "C" struct audio_object* create_audio_device_object(const char* device, const char* applicationName,
                                                           const char* description) {
  (void)device;
  (void)applicationName;
  (void)description;
  return nullptr;
}

namespace vl {
namespace {

// The socket's number in the engine process.
constexpr int kEngineSocket = 3;

// Where the callback puts the samples of the request in progress.
struct CaptureTarget {
  std::vector<int16_t>* samples;
  size_t limit;
  bool overflow;
};

int CaptureSamples(short* wav, int count, espeak_EVENT* events) {
  if (!events || !events->user_data) return 1;
  auto* target = static_cast<CaptureTarget*>(events->user_data);
  if (!wav || count <= 0) return 0;
  if (target->samples->size() + static_cast<size_t>(count) > target->limit) {
    target->overflow = true;
    return 1;  // abort synthesis
  }
  target->samples->insert(target->samples->end(), wav, wav + count);
  return 0;
}

// Both ends are sockets: a peer that is gone is an error here, never a
// SIGPIPE that would end the program.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// What a request asks for.
enum : uint64_t { kSpeak = 0, kPhonemize = 1 };

// One request on the wire: the numbers, then the voice name and the text.
struct RequestHead {
  int32_t rate, pitch, range, volume;
  uint64_t limit;
  uint32_t voiceBytes, textBytes;
  uint64_t kind;  // kSpeak or kPhonemize; 64 bits so the head has no padding
};

// The reply: whether it worked and how many samples (or phoneme bytes)
// follow.
struct ReplyHead {
  int32_t ok;
  uint64_t count;
};

bool SendString(int fd, const std::string& s) { return WriteAll(fd, s.data(), s.size()); }

std::string RequestBytes(const RequestHead& head, const std::string& voice, const std::string& text) {
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  return bytes + voice + text;
}

bool ReceiveString(int fd, uint32_t size, std::string& s) {
  s.resize(size);
  return size == 0 || ReadAll(fd, &s[0], size);
}

// Speaks one request with the engine as it was right after initialising
// (this runs in a child of the engine process) and sends the reply.
[[noreturn]] void SpeakAndExit(const RequestHead& head, const std::string& voice, const std::string& text) {
  std::vector<int16_t> samples;
  CaptureTarget target{&samples, static_cast<size_t>(head.limit), false};
  bool ok = espeak_SetVoiceByName(voice.c_str()) == EE_OK;
  if (ok) {
    espeak_SetParameter(espeakRATE, head.rate, 0);
    espeak_SetParameter(espeakPITCH, head.pitch, 0);
    espeak_SetParameter(espeakRANGE, head.range, 0);
    espeak_SetParameter(espeakVOLUME, head.volume, 0);
    // espeakCHARS_UTF8 alone: markup and "[[phonemes]]" in the text are
    // spoken as text, never interpreted.
    ok = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &target) ==
             EE_OK &&
         !target.overflow;
  }
  ReplyHead reply{ok ? 1 : 0, ok ? samples.size() : 0};
  bool sent = WriteAll(kEngineSocket, &reply, sizeof reply) &&
              (reply.count == 0 || WriteAll(kEngineSocket, samples.data(), reply.count * sizeof(int16_t)));
  _exit(sent ? 0 : 1);
}

// The text's clauses as IPA phonemes, each ending in its punctuation mark
// when it had one, one clause a line, as the reply (this runs in a child of
// the engine process). At most limit bytes.
[[noreturn]] void PhonemizeAndExit(const RequestHead& head, const std::string& voice, const std::string& text) {
  std::string lines;
  bool ok = espeak_SetVoiceByName(voice.c_str()) == EE_OK;
  constexpr int kIpa = 0x02;
  const void* cursor = text.c_str();
  while (ok && cursor) {
    const char* start = static_cast<const char*>(cursor);
    const char* phonemes = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, kIpa);
    std::string clause = phonemes ? phonemes : "";
    // The library drops the clause's closing mark; take it back from the
    // text it consumed. Its cursor stops one character into the next
    // clause (1.51 reads one ahead), so that character is not this one's.
    const char* end = cursor ? static_cast<const char*>(cursor) : start + std::strlen(start);
    if (cursor && end > start) {
      --end;
      while (end > start && (static_cast<unsigned char>(*end) & 0xC0) == 0x80) --end;
    }
    while (end > start && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\t' || end[-1] == '\r')) --end;
    if (!clause.empty() && end > start && std::strchr(".,;:!?", end[-1])) clause += end[-1];
    if (!clause.empty()) lines += clause + '\n';
    ok = lines.size() <= head.limit;
  }
  ReplyHead reply{ok ? 1 : 0, ok ? lines.size() : 0};
  bool sent = WriteAll(kEngineSocket, &reply, sizeof reply) &&
              (reply.count == 0 || WriteAll(kEngineSocket, lines.data(), reply.count));
  _exit(sent ? 0 : 1);
}

// The engine process: initialises espeak-ng once, tells the program its
// sample rate (0: no voice data), then forks one child per request, so
// every text is spoken by an engine that has never spoken before. Ends
// when the program closes its end or goes away.
[[noreturn]] void ServeRequests() {
  // The program's handlers are not this process's: a Ctrl-C is the
  // program's to handle, and the end of the program shows as the end of
  // the socket.
  signal(SIGINT, SIG_IGN);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int32_t rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate > 0) espeak_SetSynthCallback(CaptureSamples);
  if (rate < 0) rate = 0;
  if (!WriteAll(kEngineSocket, &rate, sizeof rate) || rate == 0) _exit(0);
  for (;;) {
    RequestHead head{};
    std::string voice, text;
    if (!ReadAll(kEngineSocket, &head, sizeof head) || !ReceiveString(kEngineSocket, head.voiceBytes, voice) ||
        !ReceiveString(kEngineSocket, head.textBytes, text)) {
      _exit(0);
    }
    const pid_t pid = fork();
    if (pid == 0 && head.kind == kPhonemize) PhonemizeAndExit(head, voice, text);
    if (pid == 0) SpeakAndExit(head, voice, text);
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool spoke = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!spoke) {
      // The child died before its reply was complete: the program can no
      // longer tell where the stream stands, so this process ends too.
      _exit(1);
    }
  }
}

}  // namespace

EspeakEngine& EspeakEngine::Instance() {
  // libespeak-ng is a process-wide singleton itself; this mirrors it.
  static EspeakEngine engine;
  return engine;
}

// espeak-ng carries state from one text into the next (the pause owed by
// the last clause, the wave generator's phase), so a text came out longer
// or shorter after another one, and 1.51 cannot be reset or restarted in a
// process (espeak_Terminate blocks in the synchronous mode). So the engine
// lives in a small process of its own, started here, which speaks each
// text in a fresh child of its never-used engine. Forking that small
// process per text is cheap, where forking this one could copy gigabytes
// of page tables.
EspeakEngine::EspeakEngine() { Start(); }

EspeakEngine::~EspeakEngine() {
  if (socket_ >= 0) close(socket_);
  if (pid_ > 0) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void EspeakEngine::Start() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    // Nothing of the program's (run-folder locks, listening sockets, open
    // files) stays open in the engine process.
    if (dup2(fds[1], kEngineSocket) != kEngineSocket) _exit(1);
    close_range(kEngineSocket + 1, ~0U, 0);
    ServeRequests();
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return;
  }
  pid_ = pid;
  socket_ = fds[0];
  int32_t rate = 0;
  if (ReadAll(socket_, &rate, sizeof rate) && rate > 0) sampleRate_ = rate;
}

bool EspeakEngine::Exchange(const std::string& request, uint64_t limit, size_t unitBytes, std::string* payload) {
  ReplyHead reply{};
  bool ok = socket_ >= 0 && SendString(socket_, request) && ReadAll(socket_, &reply, sizeof reply) &&
            reply.count <= limit;
  if (ok && reply.count > 0) {
    payload->resize(reply.count * unitBytes);
    ok = ReadAll(socket_, &(*payload)[0], payload->size());
  }
  if (!ok) {
    payload->clear();
    if (socket_ < 0) return false;
    // The engine process is gone or out of step: the next text starts a
    // new one.
    close(socket_);
    socket_ = -1;
    int status = 0;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    Start();
    return false;
  }
  return reply.ok != 0;
}

bool EspeakEngine::Synthesize(const std::string& text, const EspeakVoiceSettings& settings,
                              std::vector<int16_t>* samples, double maxSeconds) {
  if (!ready()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t limit = static_cast<uint64_t>(maxSeconds * sampleRate_);
  RequestHead head{settings.rate, settings.pitch, settings.range, settings.volume, limit,
                   static_cast<uint32_t>(settings.voiceName.size()), static_cast<uint32_t>(text.size()), kSpeak};
  std::string bytes;
  if (!Exchange(RequestBytes(head, settings.voiceName, text), limit, sizeof(int16_t), &bytes)) return false;
  const size_t at = samples->size();
  samples->resize(at + bytes.size() / sizeof(int16_t));
  if (!bytes.empty()) std::memcpy(samples->data() + at, bytes.data(), bytes.size());
  return true;
}

bool EspeakEngine::Phonemize(const std::string& text, const std::string& voiceName,
                             std::vector<std::string>* clauses) {
  if (!ready()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  constexpr uint64_t kLimit = 1 << 20;  // far above what a 2 KB request gives
  RequestHead head{0, 0, 0, 0, kLimit, static_cast<uint32_t>(voiceName.size()), static_cast<uint32_t>(text.size()),
                   kPhonemize};
  std::string lines;
  if (!Exchange(RequestBytes(head, voiceName, text), kLimit, 1, &lines)) return false;
  for (size_t at = 0; at < lines.size();) {
    const size_t nl = lines.find('\n', at);
    const size_t stop = nl == std::string::npos ? lines.size() : nl;
    if (stop > at) clauses->push_back(lines.substr(at, stop - at));
    at = stop + 1;
  }
  return true;
}

}  // namespace vl
