#pragma once
// Command line of vocalith-speechd.
#include <string>

#include "engine/server/speech_server.h"

namespace vl {

struct SpeechdOptions {
  SpeechServerOptions server;
  std::string backend;  // "scripted" or "local"
};

// Parses argv; on --help or an error returns false with the exit status in
// *exitCode (0 for --help).
bool ParseSpeechdOptions(int argc, char** argv, bool haveLocal, SpeechdOptions& options,
                         int* exitCode);

// "HOST:PORT", "[::1]:PORT" or "PORT" into host and port.
bool SplitListenAddress(const std::string& text, std::string& host, int& port);

}  // namespace vl
