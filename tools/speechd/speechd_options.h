#pragma once
// Command line of vocalith-speechd.
#include <string>

#include "engine/server/speech_server.h"

namespace vl {

struct SpeechdOptions {
  SpeechServerOptions server;
  std::string backend;  // "scripted" or "local"
  // Serving other machines was asked for; a non-loopback address needs it.
  bool allowRemote = false;
  // Settings file whose APIKey/SecretKey are the only credentials that get
  // a token; "" = the user's own config.ini once credentials are checked.
  std::string settingsFile;
  // Where the speech models are; "" = ModelsFolder of the settings, else
  // the user's data folder's. An installed Whisper model serves Mandarin.
  std::string modelsFolder;
  // Tokens only for the settings' credentials (with --allow-remote or
  // --settings); otherwise any credentials get one, as on the user's own
  // machine.
  bool checkCredentials() const { return allowRemote || !settingsFile.empty(); }
};

// Parses argv; on --help or an error returns false with the exit status in
// *exitCode (0 for --help).
bool ParseSpeechdOptions(int argc, char** argv, bool haveLocal, SpeechdOptions& options,
                         int* exitCode);

// 127.0.0.0/8, ::1 and "localhost". Anything else, the wildcard addresses
// 0.0.0.0 and :: included, reaches other machines.
bool IsLoopbackListenHost(const std::string& host);

// "HOST:PORT", "[::1]:PORT" or "PORT" into host and port.
bool SplitListenAddress(const std::string& text, std::string& host, int& port);

}  // namespace vl
