/*
 * Keeps one shared backend pointer for the whole process under a mutex; the getter hands out its
 * own reference, so a caller's backend outlives a later replacement.
 */
#include "engine/local_endpoint.h"

#include <mutex>

namespace vl {

namespace {

struct LocalBackendSlot {
  std::mutex mutex;
  std::shared_ptr<ISpeechBackend> backend;
};

LocalBackendSlot& Slot() {
  static LocalBackendSlot slot;
  return slot;
}

}  // namespace

void SetLocalBackend(std::shared_ptr<ISpeechBackend> backend) {
  std::lock_guard<std::mutex> lock(Slot().mutex);
  Slot().backend = std::move(backend);
}

std::shared_ptr<ISpeechBackend> GetLocalBackend() {
  std::lock_guard<std::mutex> lock(Slot().mutex);
  return Slot().backend;
}

}  // namespace vl
