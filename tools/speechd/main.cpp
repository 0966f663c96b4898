// vocalith-speechd: serves the speech service's protocol on loopback.
// Prints "listening on HOST:PORT" once bound, stops on SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <memory>

#include "engine/local/local_backend.h"
#include "engine/server/scripted_backend.h"
#include "engine/server/speech_server.h"
#include "tools/speechd/speechd_options.h"

namespace {

std::shared_ptr<vl::ISpeechBackend> MakeBackend(const std::string& name) {
  if (name == "local") return vl::MakeLocalSpeechBackend();
  if (name == "scripted") return std::make_shared<vl::ScriptedBackend>();
  return nullptr;
}

// Blocks the stop signals in every thread (the server's threads inherit the
// mask), so only the sigwait below receives them.
sigset_t BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  vl::SpeechdOptions options;
  int exitCode = 0;
  if (!vl::ParseSpeechdOptions(argc, argv, /*haveLocal=*/true, options, &exitCode)) return exitCode;
  std::shared_ptr<vl::ISpeechBackend> backend = MakeBackend(options.backend);
  if (!backend) {
    std::fprintf(stderr, "backend %s is not built in\n", options.backend.c_str());
    return 2;
  }
  const sigset_t stopSignals = BlockStopSignals();
  vl::SpeechServer server(backend);
  std::string why;
  if (!server.Start(options.server, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  const bool v6 = options.server.host.find(':') != std::string::npos;
  std::printf("listening on %s%s%s:%d (%s, %s backend)\n", v6 ? "[" : "",
              options.server.host.c_str(), v6 ? "]" : "", server.port(),
              server.tls() ? "https" : "http", options.backend.c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.Stop();
  return 0;
}
