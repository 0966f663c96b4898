#include "app/run_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "support/paths.h"

namespace vl {
namespace {

constexpr char kPrefix[] = "run-";
constexpr char kLockName[] = "lock";
constexpr char kPartsRecord[] = "parts";

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void RemoveTree(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> RunFoldersIn(const std::string& temp) {
  std::vector<std::string> names;
  DIR* dir = opendir(temp.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, sizeof kPrefix - 1, kPrefix) == 0) names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Removes one run folder when its owner is gone: its lock can be taken.
// A folder without a lock file yet is being set up (the lock file appears
// only once it is held), so it stays.
bool RemoveIfAbandoned(const std::string& temp, const std::string& name) {
  const std::string folder = temp + name + "/";
  UniqueFd lock(open((folder + kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!lock) return false;
  if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return false;
  const std::string token = name.substr(sizeof kPrefix - 1);
  PartFiles::RemoveRecorded(folder + kPartsRecord, token);
  RemoveTree(folder);
  return true;
}

}  // namespace

RunFolder::RunFolder(std::string path, std::string token, UniqueFd lock)
    : path_(std::move(path)),
      token_(std::move(token)),
      lock_(std::move(lock)),
      parts_(path_ + kPartsRecord, token_) {}

RunFolder::~RunFolder() { RemoveNow(); }

int RunFolder::RemoveAbandoned(const std::string& temp) {
  const std::string folder = WithSlash(temp);
  int removed = 0;
  for (const std::string& name : RunFoldersIn(folder))
    if (RemoveIfAbandoned(folder, name)) ++removed;
  return removed;
}

std::unique_ptr<RunFolder> RunFolder::Make(const std::string& temp, std::string* error) {
  const std::string base = WithSlash(temp);
  std::string why;
  if (base.empty() || !MakeFolderTree(base, &why)) {
    *error = "the temporary folder " + base + " cannot be made" + (why.empty() ? "" : ": " + why);
    return nullptr;
  }
  RemoveAbandoned(base);
  std::string pattern = base + kPrefix + "XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *error = "no run folder can be made in " + base + ": " + strerror(errno);
    return nullptr;
  }
  const std::string folder = pattern + "/";
  // Locked under a passing name, then renamed: a lock file others can see
  // is always held already, so no start ever mistakes a new folder for an
  // abandoned one.
  const std::string pending = folder + kLockName + ".new";
  UniqueFd lock(open(pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock || flock(lock.get(), LOCK_EX | LOCK_NB) != 0 || rename(pending.c_str(), (folder + kLockName).c_str()) != 0) {
    *error = "the run folder " + folder + " cannot be locked: " + strerror(errno);
    RemoveTree(folder);
    return nullptr;
  }
  const std::string token = pattern.substr(base.size() + sizeof kPrefix - 1);
  return std::unique_ptr<RunFolder>(new RunFolder(folder, token, std::move(lock)));
}

void RunFolder::RemoveNow() {
  parts_.AbandonAll();
  if (removed_.exchange(true)) return;
  RemoveTree(path_);
}

}  // namespace vl
