#pragma once
// The layers the conversion jobs work with, chosen once by the program (the
// window or the command line) and shared by every command.
#include <chrono>
#include <string>

#include "cloud/client_source.h"
#include "cloud/sleeper.h"
#include "model/chunk_recognizer.h"
#include "model/prompter.h"

namespace vl {

class FileList;
class PartFiles;

struct JobEnvironment {
  FileList* list = nullptr;
  // Notices of the service's failures; null shows none.
  IPrompter* prompter = nullptr;
  // The waits before and between service requests (tests record them).
  Sleeper sleeper = SleepMilliseconds;
  // The local engine answers the requests: no rate-limit pause before each
  // recognition request (the cloud service needs it, the local engine not).
  bool localEngine = false;
  // When set, recordings are recognised directly on it (the local engine's
  // recognizer instances, as many chunks at once as it allows); otherwise
  // chunk by chunk through the shared speech client. Chosen by the program,
  // so the jobs never name an engine.
  IChunkRecognizer* localRecognizer = nullptr;
  // The speech client of the chosen engine; null = the process-wide shared
  // client (tests of single jobs set that one).
  ISpeechClients* clients = nullptr;
  // The process's own run folder: every intermediate of every item goes
  // there ("" = the temporary folder itself, for tests of single jobs).
  std::string workFolder;
  // Where outputs are made before they take their final names; null = the
  // jobs keep their own, without a record for the next start.
  PartFiles* parts = nullptr;
  // The document helper: its program ("" = the one in the program folder)
  // and how long one run of it may take (the settings' HelperTimeout).
  std::string helperPath;
  std::chrono::milliseconds helperTimeout{std::chrono::seconds(120)};
};

}  // namespace vl
