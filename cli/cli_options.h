#pragma once
// What the user asked for on the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/speech_file_flags.h"

namespace CLI {
class App;
}

namespace vlcli {

enum class Command { kNone, kProbe, kTts, kStt };

struct CliOptions {
  Command command = Command::kNone;
  std::vector<std::string> paths;
  // common
  std::string service;           // auto | local | cloud; "" = the settings' Engine
  std::string settingsFile;      // "" = the user's settings file
  std::string modelsFolder;      // "" = ModelsFolder in the settings, else the data folder's
  bool json = false;
  bool quiet = false;
  // tts
  std::string audioFormat = "mp3";
  int voice = 0;  // 0 std female, 1 std male, 2 emotional female, 3 emotional male
  int speed = 5;
  int volume = 5;
  int pitch = 5;
  std::string text;
  bool textGiven = false;      // --text, or "-" (standard input) among the paths
  bool textFromStdin = false;  // the text came from standard input
  SpeechFileFlags speechFiles;
  // stt
  std::string textFormat = "txt";
  std::string language;  // "" = the engine's default
  int beam = 0;          // Whisper's beams; 0 = greedy
  int jobs = 0;          // 0 = one per core
  std::string model;     // Whisper model for every language; "" = the per-language choice
  double maxCueSeconds = 0;  // 0 = MaxCueSeconds in the settings
  int maxLineChars = 0;      // 0 = MaxLineChars in the settings
  // both conversions
  std::string outFolder;
  bool skipExisting = false;  // a file whose output name is taken is skipped
};

// Declares the three sub-commands and their options on `app`.
void DeclareOptions(CLI::App& app, CliOptions& options);
// Fills options.command from the parsed sub-command.
void ResolveCommand(CLI::App& app, CliOptions& options);

// tts: takes "-" out of the paths and reads standard input as the text to
// speak. Returns "" or the usage error to print.
std::string TakeStandardInput(CliOptions& options, FILE* in);

// Checks what the parser cannot: paths exist, a conversion has something to
// convert, the settings file exists. Returns "" or the usage error to print.
std::string CheckOptions(const CliOptions& options);

}  // namespace vlcli
