#pragma once
// The settings a process runs with, read once at start and passed down:
// nothing below app/ opens config.ini again.
#include <chrono>
#include <string>

#include "support/settings.h"

namespace vl {

struct AppConfig {
  // The config.ini that was read; messages name it so the user knows which
  // file to edit.
  std::string settingsPath;
  UserSettings user;
  // "auto", "local" or "cloud" given by the front end; "" follows the
  // settings' Engine.
  std::string engineOverride;
  // Recognizers for local recognition; 0 = RecognitionJobs from the
  // settings, else one per core.
  int recognitionJobs = 0;
  // The models folder given by the front end (--models); "" = ModelsFolder
  // from the settings, else the data folder's.
  std::string modelsFolder;
  // Beams of the Whisper models' search (--beam); 0 or 1: greedy.
  int whisperBeams = 0;
  // The Whisper model every recognition language uses, by catalogue name
  // ("whisper-large-v3-turbo"); "" = the per-language choice.
  std::string whisperModel;
  // One line on what was wrong with the settings file (the defaults are
  // used); "" when it read well. Never holds a secret.
  std::string warning;

  // How long one run of the document helper may take.
  std::chrono::milliseconds HelperTimeout() const;
};

// Reads settingsFile once ("" = the user's own config.ini in the data
// folder, created with defaults when missing).
AppConfig LoadAppConfig(const std::string& settingsFile, const std::string& engineOverride = "",
                        int recognitionJobs = 0);

}  // namespace vl
