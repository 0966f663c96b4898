#pragma once
// Recognising chunks through the speech service, with its error table,
// retries and notices.
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "cloud/client_source.h"
#include "cloud/recognition_reply.h"
#include "cloud/sleeper.h"
#include "model/chunk_recognizer.h"
#include "model/prompter.h"

namespace vl {

// Through the speech client, one chunk at a time:
//   err_no 0                 the first result
//   transport failure        three more attempts after 1 s, 4 s and 15 s (a dropped
//                            connection heals), then the network notice (the
//                            service notice for a certificate or an address)
//   credentials refused      no request is sent; the keys notice
//   a stop                   the transfer or wait in progress ends; the chunk
//                            is marked stopped; no notice
//   3303, 3307               wait 1 s, one more attempt, else the service notice
//   3302, 3304, 3305         renew the client, wait 1 s, one more attempt, else the service notice
//   3301                     the poor-audio notice
//   anything else            the not-convertible notice (the local engine
//                            gives its own reason instead, without notice)
// Every give-up ends the item, so an item shows one notice at most.
class ServiceChunkRecognizer : public IChunkRecognizer {
 public:
  // pauseFirst: wait 1 s before every request (the cloud service's rate
  // limit); false for the local engine, which needs no pause. clients
  // null = no service (each chunk fails as unreachable).
  ServiceChunkRecognizer(std::string devPid, std::string language, IPrompter* prompter, Sleeper sleeper,
                         bool pauseFirst, CancelCheck cancel = {}, ISpeechClients* clients = nullptr);
  int Parallelism() const override { return 1; }
  ChunkText Recognize(const std::vector<unsigned char>& pcm) override;

 private:
  // Waits `waitMs`, then sends the chunk: the chunk's result when that
  // settles it (its text, or a stop during the wait or the transfer), else
  // nothing, with the service's reply and what it means.
  std::optional<ChunkText> Attempt(const std::vector<unsigned char>& pcm, int waitMs, Json::Value* reply,
                                   RecognitionOutcome* outcome);
  ChunkText GiveUp(const TipText& notice, const std::string& error);
  ChunkText KeptFailing(RecognitionOutcome outcome, const Json::Value& reply);
  ChunkText Refused(const Json::Value& reply);

  std::string devPid_, language_;
  IPrompter* prompter_;
  Sleeper sleeper_;
  bool pauseFirst_;
  CancelCheck cancel_;
  ISpeechClients* clients_;
};

// The notices of a failed recognition.
TipText PoorAudioNotice();
TipText NotConvertibleNotice();

}  // namespace vl
