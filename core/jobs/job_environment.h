#pragma once
// The layers the conversion jobs work with, chosen once by the program (the
// window or the command line) and shared by every command.
#include <string>

#include "cloud/sleeper.h"
#include "core/prompter.h"

namespace vl {

class FileList;
class RecognizerPool;

struct JobEnvironment {
  FileList* list = nullptr;
  // Notices of the service's failures; null shows none.
  IPrompter* prompter = nullptr;
  // The waits before and between service requests (tests record them).
  Sleeper sleeper = SleepMilliseconds;
  // The local engine answers the requests: no rate-limit pause before each
  // recognition request (the cloud service needs it, the local engine not).
  bool localEngine = false;
  // When set, recordings are recognised directly on these local recognizer
  // instances, several chunks at once; otherwise chunk by chunk through the
  // shared speech client.
  RecognizerPool* recognizers = nullptr;
  // Chunks recognised at once with `recognizers`; 0 = the pool's size.
  int recognitionJobs = 0;
};

}  // namespace vl
