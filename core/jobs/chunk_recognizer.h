#pragma once
// Recognising one chunk of 16000 Hz mono 16-bit PCM, either through the
// speech service (with its error table, retries and notices) or directly on
// local recognizer instances.
#include <string>
#include <vector>

#include "cloud/sleeper.h"
#include "core/prompter.h"

namespace vl {

class RecognizerPool;

// The text of a chunk, or why the item ends (the notice, if any, has been
// shown already).
struct ChunkText {
  bool ok = false;
  std::string text;
  std::string error;  // plain words for the user
};

class IChunkRecognizer {
 public:
  virtual ~IChunkRecognizer() = default;
  // How many chunks may be recognised at once; Recognize is safe to call
  // from that many threads.
  virtual int Parallelism() const = 0;
  virtual ChunkText Recognize(const std::vector<unsigned char>& pcm) = 0;
};

// Through the shared speech client, one chunk at a time:
//   err_no 0                 the first result
//   transport failure        two more attempts 1 s apart, then the network notice
//   3303, 3307               wait 1 s, one more attempt, else the network notice
//   3302, 3304, 3305         renew the client, wait 1 s, one more attempt, else the network notice
//   3301                     the poor-audio notice
//   anything else            the not-convertible notice
// Every give-up ends the item.
class ServiceChunkRecognizer : public IChunkRecognizer {
 public:
  // pauseFirst: wait 1 s before every request (the cloud service's rate
  // limit); the local engine needs no pause.
  ServiceChunkRecognizer(std::string devPid, std::string language, IPrompter* prompter, Sleeper sleeper,
                         bool pauseFirst);
  int Parallelism() const override { return 1; }
  ChunkText Recognize(const std::vector<unsigned char>& pcm) override;

 private:
  ChunkText GiveUp(const TipText& notice, const std::string& error);

  std::string devPid_, language_;
  IPrompter* prompter_;
  Sleeper sleeper_;
  bool pauseFirst_;
};

// Directly on the local engine's recognizers, up to `jobs` chunks at once
// (0: as many as the pool holds).
class LocalChunkRecognizer : public IChunkRecognizer {
 public:
  LocalChunkRecognizer(RecognizerPool& pool, int jobs);
  int Parallelism() const override { return jobs_; }
  ChunkText Recognize(const std::vector<unsigned char>& pcm) override;

 private:
  RecognizerPool& pool_;
  int jobs_;
};

// The notices of a failed recognition.
TipText PoorAudioNotice();
TipText NotConvertibleNotice();

}  // namespace vl
