#pragma once
// The models on this machine: one folder per catalogue entry under the
// models folder. A file appears under its final name only after its size
// and checksum were checked, so a folder with every file is a whole model.
// Pulls of the same model by several processes take turns on a lock file
// beside the model's folder; other models download at the same time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/models/file_download.h"
#include "engine/models/model_catalogue.h"

namespace vl {

enum class ModelState { kMissing, kPartial, kInstalled };
const char* ModelStateName(ModelState state);  // "missing" / "partial" / "installed"

struct ModelStatus {
  const ModelEntry* entry = nullptr;
  ModelState state = ModelState::kMissing;
  uint64_t bytesPresent = 0;  // complete files and part files
  uint64_t bytesTotal = 0;
  std::string damaged;  // a final file whose size is wrong: what is wrong
};

struct PullProgress {
  std::string file;
  int fileIndex = 0;  // 1-based
  int fileCount = 0;
  uint64_t fileDone = 0, fileTotal = 0;
  uint64_t allDone = 0, allTotal = 0;
  bool waiting = false;  // another process is pulling this model
};
using PullProgressFn = std::function<void(const PullProgress&)>;

struct PulledFile {
  std::string name;
  uint64_t size = 0;
  uint64_t resumedFrom = 0;
  int rangeRequests = 0;
  ChecksumKind checked = ChecksumKind::kNone;
  bool alreadyThere = false;
};

struct PullResult {
  DownloadStatus status = DownloadStatus::kNetwork;
  std::string reason;  // empty on success
  std::vector<PulledFile> files;
  bool ok() const { return status == DownloadStatus::kOk; }
};

// "vocalith-cli models pull <name>"
std::string PullCommandFor(const std::string& name);

class ModelStore {
 public:
  // endpoint: the hub or a mirror, e.g. HubEndpoint(). catalogue: the
  // models the store knows, with the sizes and checksums their files must
  // have; it must outlive the store (the built-in list does).
  ModelStore(std::string folder, std::string endpoint, const std::vector<ModelEntry>& catalogue = ModelCatalogue());

  const std::string& folder() const { return folder_; }
  std::string ModelFolder(const std::string& name) const;

  std::vector<ModelStatus> List() const;
  // The status of the store's own entry of that name (its sizes count).
  ModelStatus StatusOf(const ModelEntry& entry) const;
  // The store's entry of that name; null when it has none.
  const ModelEntry* Entry(const std::string& name) const;

  // Fetches the files of a catalogue entry that are not complete yet. The
  // cancel flag stops at once, keeping part files for the next pull.
  PullResult Pull(const std::string& name, const PullProgressFn& progress, const std::atomic<bool>* cancel,
                  const DownloadRequest& limits = DownloadRequest()) const;

  // Deletes the model's files and folder; refused while it is being pulled.
  // False with *why when there was nothing of the model to delete.
  bool Remove(const std::string& name, std::string* why) const;

  // The folder of an installed model; "" and a message that names the
  // command that fetches it when it is missing, partial or damaged.
  std::string FindModel(const std::string& name, std::string* why) const;

 private:
  std::string folder_;
  std::string endpoint_;
  const std::vector<ModelEntry>* catalogue_;
};

}  // namespace vl
