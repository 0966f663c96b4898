/*
 * Tells which catalogue models are on disk, fetches the files they lack, removes them and finds
 * their folders. A pull goes through fixed steps: look up the entry, take the model's lock, read
 * the manifest, plan, check the free space, then fetch file by file. What the steps and several
 * processes share is the disk itself: final files, part files and the manifest of verified files.
 * Pull and Remove change these under the same lock, while the status calls read them without it.
 * Whether a file on disk is whole is judged by its size; checksums are compared during the
 * download.
 */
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

// The lock lies beside the model's folder, not in it, so Remove can delete the folder while
// holding the lock. "whisper-tiny" gives ".whisper-tiny.lock".
std::string LockPathOf(const std::string& folder, const std::string& name) {
  return JoinPath(folder, "." + name + ".lock");
}

// What a final file should measure: what was verified, or the catalogue's
// size for files put there by hand.
uint64_t ExpectedSize(const Manifest& manifest, const ModelFileEntry& file) {
  // A recorded size wins over the catalogue's. PlanPull and StatusOf both ask here, so they agree
  // on which files are whole.
  auto it = manifest.find(file.name);
  return it == manifest.end() ? file.size : it->second.size;
}

PullResult Refused(DownloadStatus status, const std::string& reason) {
  PullResult r;
  r.status = status;
  r.reason = reason;
  return r;
}

std::string UnknownModel(const std::string& name, const std::vector<ModelEntry>& catalogue) {
  return "no model is called " + name + " (known: " + NamesIn(catalogue) + ")";
}

// What the file steps of one pull share; it lives as long as the pull.
struct PullContext {
  // The members are references and pointers to what Pull holds or was given, and nothing is owned.
  // An argument built on the fly for one of them would dangle.
  const ModelEntry& entry;
  const std::string& dir;  // the model's folder
  const std::string& endpoint;
  const DownloadRequest& limits;
  const PullProgressFn& progress;
  const std::atomic<bool>* cancel;
};

// Which files a pull keeps and how many bytes it still has to fetch.
struct PullPlan {
  // Entry i belongs to entry.files[i], so the plan is valid just for the entry it was made from.
  std::vector<bool> whole;  // by catalogue position
  uint64_t needed = 0;
};

PullProgress StartProgress(const ModelEntry& entry) {
  PullProgress p;
  p.fileCount = static_cast<int>(entry.files.size());
  p.allTotal = entry.TotalBytes();
  return p;
}

// Waits for the model's lock, telling the caller while another process
// holds it.
bool TakeModelLock(StoreLock* lock, const std::string& lockPath, PullProgress* p, const PullProgressFn& progress,
                   const std::atomic<bool>* cancel, std::string* why) {
  // Runs on each round of the wait, so the caller hears repeatedly that the pull is still waiting.
  // A progress function may be empty, hence the test.
  auto waiting = [&] {
    p->waiting = true;
    if (progress) progress(*p);
  };
  const bool taken = lock->Take(lockPath, waiting, cancel, why);
  // Cleared whether or not the lock was taken, so that later reports of the download don't still
  // say "waiting".
  p->waiting = false;
  return taken;
}

// Files already whole are kept; a wrong-sized one is deleted, to be
// fetched again. A part file counts for what it holds.
PullPlan PlanPull(const ModelEntry& entry, const std::string& dir, const Manifest& manifest) {
  PullPlan plan;
  plan.whole.assign(entry.files.size(), false);
  for (size_t i = 0; i < entry.files.size(); ++i) {
    const ModelFileEntry& f = entry.files[i];
    const std::string path = JoinPath(dir, f.name);
    const int64_t size = RegularFileBytes(path);
    // The sign is tested before the cast: a negative result means no such file and would turn into
    // a huge unsigned size.
    plan.whole[i] = size >= 0 && static_cast<uint64_t>(size) == ExpectedSize(manifest, f);
    if (plan.whole[i]) continue;
    // This deletes, so the plan may be made only while the model's lock is held. It also comes
    // before the free space is measured, so the room it gives back counts.
    if (size >= 0) unlink(path.c_str());
    const int64_t part = RegularFileBytes(PartPathOf(path));
    // A file of 1000 bytes with a part of 400 adds 600. A part of 1000 bytes or more gets no
    // credit and the full 1000 is added, which also keeps the unsigned subtraction from wrapping.
    plan.needed += f.size - (part >= 0 && static_cast<uint64_t>(part) < f.size ? static_cast<uint64_t>(part) : 0);
  }
  return plan;
}

// "" when the folder's disk has room for what is needed, or cannot tell.
std::string SpaceShortfall(const std::string& dir, uint64_t needed) {
  const uint64_t free = GetFreeDiskBytes(dir);
  if (free == 0 || free >= needed) return "";
  return "not enough free space in " + dir + ": " + FormatFileSize(static_cast<int64_t>(needed)) + " needed, " +
         FormatFileSize(static_cast<int64_t>(free)) + " free";
}

PulledFile KeptFile(const std::string& dir, const ModelFileEntry& f) {
  PulledFile pulled;
  pulled.name = f.name;
  // No checksum is run on a kept file, so `checked` stays kNone.
  pulled.alreadyThere = true;
  pulled.size = static_cast<uint64_t>(RegularFileBytes(JoinPath(dir, f.name)));  // whole: it exists
  return pulled;
}

PulledFile FetchedFile(const ModelFileEntry& f, const DownloadResult& d) {
  PulledFile pulled;
  pulled.name = f.name;
  pulled.size = d.size;
  pulled.resumedFrom = d.resumedFrom;
  pulled.rangeRequests = d.rangeRequests;
  pulled.checked = d.checked;
  return pulled;
}

// Downloads one file to its final name, checked against the catalogue's
// size and checksum; `before` is what the model's earlier files hold.
DownloadResult FetchFile(const PullContext& c, const ModelFileEntry& f, uint64_t before, PullProgress* p,
                         HubSession* session) {
  // The caller's request serves as a template for the limits; address, target, size and digest are
  // overwritten for each file.
  DownloadRequest req = c.limits;
  req.url = HubFileUrl(c.endpoint, c.entry.repository, ModelEntry::RepositoryPath(f));
  req.finalPath = JoinPath(c.dir, f.name);
  req.expectedSize = f.size;
  req.expectedSha256 = f.sha256;
  // An empty address means none could be built from the endpoint, so the file is refused before
  // any transfer starts.
  if (req.url.empty()) {
    DownloadResult refused;
    refused.status = DownloadStatus::kRefused;
    refused.reason = "the hub address " + c.endpoint + " is not usable";
    return refused;
  }
  auto fileProgress = [&](uint64_t done, uint64_t total) {
    p->fileDone = done;
    // A total of 0 means the length is not known yet; the catalogue's size stands in so a
    // percentage can still be shown.
    p->fileTotal = total ? total : f.size;
    // With 1983 bytes finished in earlier files and 1000 of this one, the model stands at 2983.
    p->allDone = before + done;
    if (c.progress) c.progress(*p);
  };
  return DownloadFile(req, fileProgress, c.cancel, session);
}

// The plan's files in catalogue order; each fetched one goes into the
// manifest as soon as it is verified, so a later failure keeps it.
PullResult FetchFiles(const PullContext& c, const PullPlan& plan, Manifest* manifest, PullProgress* p) {
  PullResult result;
  HubSession session;
  uint64_t before = 0;  // bytes of the files finished so far
  for (size_t i = 0; i < c.entry.files.size(); ++i) {
    const ModelFileEntry& f = c.entry.files[i];
    p->file = f.name;
    p->fileIndex = static_cast<int>(i) + 1;
    if (plan.whole[i]) {
      result.files.push_back(KeptFile(c.dir, f));
      // Kept files count as done too, so the progress of a resumed pull starts at what is already
      // there and can reach allTotal.
      before += result.files.back().size;
      continue;
    }
    const DownloadResult d = FetchFile(c, f, before, p, &session);
    // The result of a failed pull lists no files, not even those fetched before the failure. They
    // remain on disk, and the next plan finds them whole.
    if (d.status != DownloadStatus::kOk) return Refused(d.status, d.reason);
    (*manifest)[f.name] = VerifiedFile{d.size, ChecksumKindName(d.checked), d.checksum};
    std::string why;
    if (!WriteManifest(c.dir, *manifest, &why)) return Refused(DownloadStatus::kDisk, why);
    result.files.push_back(FetchedFile(f, d));
    before += d.size;
  }
  result.status = DownloadStatus::kOk;
  return result;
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

ModelStore::ModelStore(std::string folder, std::string endpoint, const std::vector<ModelEntry>& catalogue)
    : folder_(std::move(folder)), endpoint_(std::move(endpoint)), catalogue_(&catalogue) {}

const ModelEntry* ModelStore::Entry(const std::string& name) const { return FindEntryIn(*catalogue_, name); }

std::string ModelStore::ModelFolder(const std::string& name) const { return JoinPath(folder_, name); }

// The argument gives the name; the store's own entry is used when it has one. Otherwise the status
// points at the caller's object, which then has to outlive it.
ModelStatus ModelStore::StatusOf(const ModelEntry& given) const {
  const ModelEntry* own = Entry(given.name);
  const ModelEntry& entry = own ? *own : given;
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
    // A part file counts even beside a final file, and alone it is enough to make the model
    // partial.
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
      // The first file of a wrong size is described; later ones still keep the model from counting
      // as installed.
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
  for (const ModelEntry& e : *catalogue_) all.push_back(StatusOf(e));
  return all;
}

PullResult ModelStore::Pull(const std::string& name, const PullProgressFn& progress,
                            const std::atomic<bool>* cancel, const DownloadRequest& limits) const {
  const ModelEntry* entry = Entry(name);
  if (!entry) return Refused(DownloadStatus::kNotFound, UnknownModel(name, *catalogue_));
  std::string why;
  if (!MakeFolderTree(folder_, &why)) return Refused(DownloadStatus::kDisk, why);

  PullProgress p = StartProgress(*entry);
  StoreLock lock;
  // Take fails both on cancel and on a real error; the flag tells them apart. The lock is a local,
  // so it is held until Pull returns, on the error paths too.
  if (!TakeModelLock(&lock, LockPathOf(folder_, name), &p, progress, cancel, &why))
    return Refused(cancel && cancel->load() ? DownloadStatus::kStopped : DownloadStatus::kDisk, why);

  // Folder and manifest come after the lock. While this process waited, a removal may have deleted
  // the folder, or another pull may have finished it, and then the plan finds nothing left to
  // fetch.
  const std::string dir = ModelFolder(name);
  if (!MakeFolderTree(dir, &why)) return Refused(DownloadStatus::kDisk, why);
  Manifest manifest = ReadManifest(dir);
  const PullPlan plan = PlanPull(*entry, dir, manifest);
  const std::string shortfall = SpaceShortfall(dir, plan.needed);
  if (!shortfall.empty()) return Refused(DownloadStatus::kDisk, shortfall);

  const PullContext context{*entry, dir, endpoint_, limits, progress, cancel};
  return FetchFiles(context, plan, &manifest, &p);
}

bool ModelStore::Remove(const std::string& name, std::string* why) const {
  const ModelEntry* entry = Entry(name);
  if (!entry) {
    if (why) *why = UnknownModel(name, *catalogue_);
    return false;
  }
  const std::string dir = ModelFolder(name);
  const std::string notInstalled = name + " is not installed in " + folder_ + "; nothing was removed";
  struct stat st;
  // lstat doesn't follow a link, so a link in place of the folder is reported and left alone.
  // Testing before the lock also avoids making a lock file for a model that isn't there.
  if (lstat(dir.c_str(), &st) != 0) {
    if (why) *why = notInstalled;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (why) *why = dir + " is not a folder; it was left alone";
    return false;
  }
  StoreLock lock;
  bool busy = false;
  if (!lock.TryTake(LockPathOf(folder_, name), &busy, why)) {
    // TryTake leaves *why untouched when the lock is busy, so the message is written here; for
    // other errors it has set its own.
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
  bool removedAny = false;
  for (const std::string& n : names) {
    const std::string path = JoinPath(dir, n);
    if (unlink(path.c_str()) == 0) {
      removedAny = true;
      continue;
    }
    // A missing name is normal, as a finished model needs no part files. Another error stops here,
    // and what was deleted up to then stays deleted.
    if (errno != ENOENT) {
      if (why) *why = "cannot delete " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  // A folder that still holds the user's files can't be removed and stays. POSIX allows either
  // error code for that case, and neither counts as a failure.
  if (rmdir(dir.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST) {
    if (why) *why = "cannot delete " + dir + ": " + std::strerror(errno);
    return false;
  }
  // An empty folder of the model's name is no installed model: saying it
  // was removed would tell the user something that never happened.
  if (!removedAny && why) *why = notInstalled;
  return removedAny;
}

std::string ModelStore::FindModel(const std::string& name, std::string* why) const {
  const ModelEntry* entry = Entry(name);
  if (!entry) {
    if (why) *why = UnknownModel(name, *catalogue_);
    return "";
  }
  const ModelStatus s = StatusOf(*entry);
  if (s.state == ModelState::kInstalled) return ModelFolder(name);
  if (why) {
    const std::string fix = "; run: " + PullCommandFor(name);
    // Damage is tested first, because a model with a wrong-sized file is also kPartial and would
    // otherwise get the less exact message.
    if (!s.damaged.empty()) *why = "model " + name + " is damaged (" + s.damaged + ")" + fix;
    else if (s.state == ModelState::kPartial) *why = "model " + name + " is only partly downloaded" + fix;
    else *why = "model " + name + " is not installed" + fix;
  }
  return "";
}

}  // namespace vl
