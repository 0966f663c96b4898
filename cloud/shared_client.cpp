/*
 * Keeps one client and its factory for the whole process behind a single mutex. Callers get a
 * shared_ptr copy, so renewal can swap the client while requests on the old one run on.
 */
#include "cloud/shared_client.h"

#include <mutex>

namespace vl {

namespace {

// The process-wide shared client and the factory that renews it.
struct SharedClientSlot {
  std::mutex mutex;
  std::shared_ptr<SpeechClient> client;
  SpeechClientFactory factory;
};

SharedClientSlot& Slot() {
  static SharedClientSlot slot;
  return slot;
}

}  // namespace

void SetSpeechClientFactory(SpeechClientFactory factory) {
  std::lock_guard<std::mutex> lock(Slot().mutex);
  Slot().factory = std::move(factory);
}

std::shared_ptr<SpeechClient> GetSharedSpeechClient() {
  std::lock_guard<std::mutex> lock(Slot().mutex);
  return Slot().client;
}

void SetSharedSpeechClient(std::shared_ptr<SpeechClient> client) {
  std::lock_guard<std::mutex> lock(Slot().mutex);
  Slot().client = std::move(client);
}

bool RenewSpeechClient() {
  SpeechClientFactory factory;
  {
    std::lock_guard<std::mutex> lock(Slot().mutex);
    // The copy lets the factory run without the lock; std::mutex is not recursive, so a factory
    // that called GetSharedSpeechClient under it would deadlock.
    factory = Slot().factory;
  }
  if (!factory) return false;
  std::shared_ptr<SpeechClient> fresh = factory();
  if (!fresh) return false;
  SetSharedSpeechClient(std::move(fresh));
  return true;
}

}  // namespace vl
