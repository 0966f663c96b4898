#pragma once
// One model pull on a thread of its own, for the window. What the thread
// sees reaches the GUI thread as queued calls on this object, so a call
// still queued when the object goes is dropped with it. The destructor
// raises the cancel flag and waits: the store notices the flag within about
// a second and keeps the part files, so closing never leaves a thread
// writing into the models folder.
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/models/model_store.h"

namespace vlui {

struct ModelDownloadProgress {
  uint64_t done = 0;
  uint64_t total = 0;     // the hub's sizes where known, the catalogue's for files not begun
  bool waiting = false;   // another process is pulling this model
};

class ModelDownload : public QObject {
  Q_OBJECT
 public:
  using ProgressFn = std::function<void(const ModelDownloadProgress&)>;
  using DoneFn = std::function<void(const vl::PullResult&)>;

  // Starts at once. Both functions run on the GUI thread; `done` once, last.
  ModelDownload(vl::ModelStore store, std::string name, ProgressFn progress, DoneFn done, QObject* parent = nullptr);
  ~ModelDownload() override;
  ModelDownload(const ModelDownload&) = delete;
  ModelDownload& operator=(const ModelDownload&) = delete;

  const std::string& name() const { return name_; }
  // Asks the thread to stop; `done` follows with DownloadStatus::kStopped.
  void Cancel() { cancel_.store(true); }
  bool cancelled() const { return cancel_.load(); }

 private:
  void Run();
  void Post(const vl::PullProgress& p);
  void Deliver();

  const vl::ModelStore store_;
  const std::string name_;
  const vl::ModelEntry* const entry_;  // null for a name the catalogue lacks: the pull says so
  ProgressFn progress_;
  DoneFn done_;
  std::atomic<bool> cancel_{false};
  // The latest progress; one queued call at a time carries it over, so a
  // fast download cannot flood the GUI thread's queue.
  std::mutex mutex_;
  ModelDownloadProgress latest_;
  std::atomic<bool> queued_{false};
  std::thread thread_;  // last: started once everything above is set up
};

// The whole model's size while it downloads: the hub's sizes of the files
// begun, the catalogue's for the rest (the hub may have changed a file).
ModelDownloadProgress ShareOf(const vl::ModelEntry& entry, const vl::PullProgress& p);

}  // namespace vlui
