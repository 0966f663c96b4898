// vocalith-espeak-host: the local speech engine's espeak-ng, in a process
// of its own. The program starts it from the program folder with a socket
// as descriptor 3 (engine/local/espeak_engine.cpp) and talks to it in the
// form of engine/local/espeak_wire.h.
//
// espeak-ng carries state from one text into the next (the pause owed by
// the last clause, the wave generator's phase) and 1.51 cannot be reset or
// restarted in a process, so the host initialises it once and speaks each
// text in a child forked for that text: every text is spoken by an engine
// that has never spoken before. The host is small, so forking it is cheap.
// Its only other thread is libespeak-ng's own command thread, started by
// espeak_Initialize and from then on waiting on its condition variable:
// the synchronous mode never hands it work, so it holds no lock (of the
// allocator or any other) when a child is forked, and the child never
// needs it.
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/local/espeak_wire.h"
#include "tools/espeak_host/espeak_replies.h"

namespace {

// A Ctrl-C is the program's to handle: the end of the program shows here
// as the end of the socket. The program starts the host with SIGINT
// blocked, so none can arrive before it is ignored.
void TakeSignals() {
  signal(SIGINT, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool SocketGiven() {
  struct stat st;
  return fstat(vl::kEspeakHostSocket, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Reads the next request; false when the program closed its end.
bool NextRequest(vl::EspeakRequestHead* head, std::string* voice, std::string* text) {
  return vl::WireRead(vl::kEspeakHostSocket, head, sizeof *head) &&
         vl::WireReadString(vl::kEspeakHostSocket, head->voiceBytes, voice) &&
         vl::WireReadString(vl::kEspeakHostSocket, head->textBytes, text);
}

// Answers one request in a fresh child; false when the child died before
// its reply was complete. *loaded is the voice the host holds: a text in
// another one loads that first, so the children after it need not.
bool Answer(const vl::EspeakRequestHead& head, const std::string& voice, const std::string& text,
            std::string* loaded) {
  if (voice != *loaded) *loaded = vl::PreloadVoice(voice) ? voice : "";
  const bool voiceLoaded = !loaded->empty() && voice == *loaded;
  const pid_t pid = fork();
  if (pid == 0 && head.kind == vl::kEspeakPhonemize) vl::PhonemizeAndExit(head, voice, text, voiceLoaded);
  if (pid == 0) vl::SpeakAndExit(head, voice, text, voiceLoaded);
  if (pid < 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  if (!SocketGiven()) {
    std::fprintf(stderr, "%s: the local speech engine of Vocalith, started by the program itself\n",
                 vl::kEspeakHostName);
    return 2;
  }
  TakeSignals();
  const int32_t rate = vl::InitializeEngine();
  if (!vl::WireWrite(vl::kEspeakHostSocket, &rate, sizeof rate) || rate == 0) _exit(0);
  vl::EspeakRequestHead head{};
  std::string voice, text, loaded;
  while (NextRequest(&head, &voice, &text)) {
    // A reply cut short leaves the program unable to tell where the stream
    // stands, so the host ends too; the program starts a new one.
    if (!Answer(head, voice, text, &loaded)) _exit(1);
  }
  _exit(0);
}
