#include "engine/models/model_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/models/hub_address.h"
#include "engine/models/hub_http.h"
#include "engine/models/store_lock.h"
#include "engine/models/store_manifest.h"
#include "support/files.h"
#include "support/paths.h"

namespace vl {
namespace {

std::string LockPathOf(const std::string& folder, const std::string& name) {
  return JoinPath(folder, "." + name + ".lock");
}

// What a final file should measure: what was verified, or the catalogue's
// size for files put there by hand.
uint64_t ExpectedSize(const Manifest& manifest, const ModelFileEntry& file) {
  auto it = manifest.find(file.name);
  return it == manifest.end() ? file.size : it->second.size;
}

PullResult Refused(DownloadStatus status, const std::string& reason) {
  PullResult r;
  r.status = status;
  r.reason = reason;
  return r;
}

std::string UnknownModel(const std::string& name) {
  return "no model is called " + name + " (known: " + CatalogueNames() + ")";
}

}  // namespace

const char* ModelStateName(ModelState state) {
  switch (state) {
    case ModelState::kInstalled: return "installed";
    case ModelState::kPartial: return "partial";
    case ModelState::kMissing: break;
  }
  return "missing";
}

std::string PullCommandFor(const std::string& name) { return "vocalith-cli models pull " + name; }

ModelStore::ModelStore(std::string folder, std::string endpoint)
    : folder_(std::move(folder)), endpoint_(std::move(endpoint)) {}

std::string ModelStore::ModelFolder(const std::string& name) const { return JoinPath(folder_, name); }

ModelStatus ModelStore::StatusOf(const ModelEntry& entry) const {
  ModelStatus s;
  s.entry = &entry;
  s.bytesTotal = entry.TotalBytes();
  const std::string dir = ModelFolder(entry.name);
  const Manifest manifest = ReadManifest(dir);
  size_t whole = 0;
  bool anything = false;
  for (const ModelFileEntry& f : entry.files) {
    const std::string path = JoinPath(dir, f.name);
    const int64_t bytes = RegularFileBytes(path);
    const int64_t part = RegularFileBytes(PartPathOf(path));
    if (part >= 0) {
      s.bytesPresent += static_cast<uint64_t>(part);
      anything = true;
    }
    if (bytes < 0) continue;
    const uint64_t size = static_cast<uint64_t>(bytes);
    anything = true;
    s.bytesPresent += size;
    const uint64_t expected = ExpectedSize(manifest, f);
    if (size == expected) {
      ++whole;
    } else if (s.damaged.empty()) {
      s.damaged = f.name + " has " + std::to_string(size) + " bytes where " + std::to_string(expected) +
                  " were expected";
    }
  }
  if (whole == entry.files.size()) s.state = ModelState::kInstalled;
  else if (anything) s.state = ModelState::kPartial;
  return s;
}

std::vector<ModelStatus> ModelStore::List() const {
  std::vector<ModelStatus> all;
  for (const ModelEntry& e : ModelCatalogue()) all.push_back(StatusOf(e));
  return all;
}

PullResult ModelStore::Pull(const std::string& name, const PullProgressFn& progress,
                            const std::atomic<bool>* cancel, const DownloadRequest& limits) const {
  const ModelEntry* entry = FindCatalogueEntry(name);
  if (!entry) return Refused(DownloadStatus::kNotFound, UnknownModel(name));
  std::string why;
  if (!MakeFolderTree(folder_, &why)) return Refused(DownloadStatus::kDisk, why);

  PullProgress p;
  p.fileCount = static_cast<int>(entry->files.size());
  p.allTotal = entry->TotalBytes();
  StoreLock lock;
  auto waiting = [&] {
    p.waiting = true;
    if (progress) progress(p);
  };
  if (!lock.Take(LockPathOf(folder_, name), waiting, cancel, &why))
    return Refused(cancel && cancel->load() ? DownloadStatus::kStopped : DownloadStatus::kDisk, why);
  p.waiting = false;

  const std::string dir = ModelFolder(name);
  if (!MakeFolderTree(dir, &why)) return Refused(DownloadStatus::kDisk, why);
  Manifest manifest = ReadManifest(dir);

  // Files already whole are kept; a wrong-sized one is fetched again.
  uint64_t needed = 0;
  std::vector<bool> whole(entry->files.size(), false);
  for (size_t i = 0; i < entry->files.size(); ++i) {
    const ModelFileEntry& f = entry->files[i];
    const std::string path = JoinPath(dir, f.name);
    const int64_t size = RegularFileBytes(path);
    whole[i] = size >= 0 && static_cast<uint64_t>(size) == ExpectedSize(manifest, f);
    if (whole[i]) continue;
    if (size >= 0) unlink(path.c_str());
    const int64_t part = RegularFileBytes(PartPathOf(path));
    needed += f.size - (part >= 0 && static_cast<uint64_t>(part) < f.size ? static_cast<uint64_t>(part) : 0);
  }
  const uint64_t free = GetFreeDiskBytes(dir);
  if (free > 0 && free < needed)
    return Refused(DownloadStatus::kDisk, "not enough free space in " + dir + ": " + FormatFileSize(static_cast<int64_t>(needed)) +
                                              " needed, " + FormatFileSize(static_cast<int64_t>(free)) + " free");

  PullResult result;
  HubSession session;
  uint64_t before = 0;  // bytes of the files finished so far
  for (size_t i = 0; i < entry->files.size(); ++i) {
    const ModelFileEntry& f = entry->files[i];
    p.file = f.name;
    p.fileIndex = static_cast<int>(i) + 1;
    PulledFile pulled;
    pulled.name = f.name;
    if (whole[i]) {
      pulled.alreadyThere = true;
      pulled.size = static_cast<uint64_t>(RegularFileBytes(JoinPath(dir, f.name)));  // whole: it exists
      before += pulled.size;
      result.files.push_back(pulled);
      continue;
    }
    DownloadRequest req = limits;
    req.url = HubFileUrl(endpoint_, entry->repository, ModelEntry::RepositoryPath(f));
    req.finalPath = JoinPath(dir, f.name);
    req.fallbackSize = f.size;
    if (req.url.empty()) return Refused(DownloadStatus::kRefused, "the hub address " + endpoint_ + " is not usable");
    auto fileProgress = [&](uint64_t done, uint64_t total) {
      p.fileDone = done;
      p.fileTotal = total ? total : f.size;
      p.allDone = before + done;
      if (progress) progress(p);
    };
    const DownloadResult d = DownloadFile(req, fileProgress, cancel, &session);
    if (d.status != DownloadStatus::kOk) return Refused(d.status, d.reason);
    manifest[f.name] = VerifiedFile{d.size, ChecksumKindName(d.checked), d.checksum};
    if (!WriteManifest(dir, manifest, &why)) return Refused(DownloadStatus::kDisk, why);
    pulled.size = d.size;
    pulled.resumedFrom = d.resumedFrom;
    pulled.rangeRequests = d.rangeRequests;
    pulled.checked = d.checked;
    before += d.size;
    result.files.push_back(pulled);
  }
  result.status = DownloadStatus::kOk;
  return result;
}

bool ModelStore::Remove(const std::string& name, std::string* why) const {
  const ModelEntry* entry = FindCatalogueEntry(name);
  if (!entry) {
    if (why) *why = UnknownModel(name);
    return false;
  }
  const std::string dir = ModelFolder(name);
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return true;  // nothing to remove
  if (!S_ISDIR(st.st_mode)) {
    if (why) *why = dir + " is not a folder; it was left alone";
    return false;
  }
  StoreLock lock;
  bool busy = false;
  if (!lock.TryTake(LockPathOf(folder_, name), &busy, why)) {
    if (busy && why) *why = name + " is being downloaded by another process; try again when it is done";
    return false;
  }
  // Only the names a pull makes: a folder the user pointed at may hold
  // other files, which stay.
  std::vector<std::string> names = {".verified"};
  for (const ModelFileEntry& f : entry->files) {
    names.push_back(f.name);
    names.push_back(FileNameOf(PartPathOf(f.name)));
    names.push_back(FileNameOf(PartTagPathOf(f.name)));
  }
  for (const std::string& n : names) {
    const std::string path = JoinPath(dir, n);
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      if (why) *why = "cannot delete " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  if (rmdir(dir.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST) {
    if (why) *why = "cannot delete " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string ModelStore::FindModel(const std::string& name, std::string* why) const {
  const ModelEntry* entry = FindCatalogueEntry(name);
  if (!entry) {
    if (why) *why = UnknownModel(name);
    return "";
  }
  const ModelStatus s = StatusOf(*entry);
  if (s.state == ModelState::kInstalled) return ModelFolder(name);
  if (why) {
    const std::string fix = "; run: " + PullCommandFor(name);
    if (!s.damaged.empty()) *why = "model " + name + " is damaged (" + s.damaged + ")" + fix;
    else if (s.state == ModelState::kPartial) *why = "model " + name + " is only partly downloaded" + fix;
    else *why = "model " + name + " is not installed" + fix;
  }
  return "";
}

}  // namespace vl
