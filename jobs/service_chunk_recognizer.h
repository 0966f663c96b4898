#pragma once
// Recognising chunks through the speech service, with its error table,
// retries and notices.
#include <string>
#include <vector>

#include "cloud/sleeper.h"
#include "model/chunk_recognizer.h"
#include "model/prompter.h"

namespace vl {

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

// The notices of a failed recognition.
TipText PoorAudioNotice();
TipText NotConvertibleNotice();

}  // namespace vl
