#include "engine/local/espeak_engine.h"

#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <signal.h>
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

int Initialize() {
  int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return 0;
  espeak_SetSynthCallback(CaptureSamples);
  return rate;
}

}  // namespace

EspeakEngine& EspeakEngine::Instance() {
  // libespeak-ng is a process-wide singleton itself; this mirrors it.
  static EspeakEngine engine;
  return engine;
}

EspeakEngine::EspeakEngine() { sampleRate_ = Initialize(); }

EspeakEngine::~EspeakEngine() {
  if (sampleRate_ > 0) espeak_Terminate();
}

namespace {

// Speaks the text with this process's espeak-ng and exits: run in a child,
// which starts from the parent's untouched engine.
[[noreturn]] void SpeakInChild(int out, const std::string& text, const EspeakVoiceSettings& settings,
                               size_t limit) {
  std::vector<int16_t> samples;
  CaptureTarget target{&samples, limit, false};
  bool ok = espeak_SetVoiceByName(settings.voiceName.c_str()) == EE_OK;
  if (ok) {
    espeak_SetParameter(espeakRATE, settings.rate, 0);
    espeak_SetParameter(espeakPITCH, settings.pitch, 0);
    espeak_SetParameter(espeakRANGE, settings.range, 0);
    espeak_SetParameter(espeakVOLUME, settings.volume, 0);
    // espeakCHARS_UTF8 alone: markup and "[[phonemes]]" in the text are
    // spoken as text, never interpreted.
    ok = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &target) ==
             EE_OK &&
         !target.overflow;
  }
  const char* p = reinterpret_cast<const char*>(samples.data());
  size_t left = ok ? samples.size() * sizeof(int16_t) : 0;
  while (left > 0) {
    ssize_t n = write(out, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    p += n;
    left -= static_cast<size_t>(n);
  }
  _exit(ok ? 0 : 1);
}

// Reads the child's samples until it closes its end; false when it sends
// more than the limit or the read fails.
bool ReadSamples(int in, size_t limit, std::vector<int16_t>* samples) {
  std::vector<char> bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit * sizeof(int16_t)) return false;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  const size_t count = bytes.size() / sizeof(int16_t);
  const size_t at = samples->size();
  samples->resize(at + count);
  std::memcpy(samples->data() + at, bytes.data(), count * sizeof(int16_t));
  return true;
}

}  // namespace

// espeak-ng carries state from one text into the next (the pause owed by
// the last clause, the wave generator's phase and echo), so a text came out
// longer or shorter after another one, and 1.51 cannot be reset or restarted
// in a process (espeak_Terminate blocks in the synchronous mode). Each text
// is therefore spoken by a child process forked from this one, whose engine
// has been initialised but has never spoken: every text starts from the
// same state, whatever was spoken before.
bool EspeakEngine::Synthesize(const std::string& text, const EspeakVoiceSettings& settings,
                              std::vector<int16_t>* samples, double maxSeconds) {
  if (!ready()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t limit = static_cast<size_t>(maxSeconds * sampleRate_);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    SpeakInChild(fds[1], text, settings, limit);
  }
  close(fds[1]);
  const bool read = pid > 0 && ReadSamples(fds[0], limit, samples);
  close(fds[0]);
  if (pid < 0) return false;
  if (!read) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vl
