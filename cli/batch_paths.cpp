#include "cli/batch_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "jobs/folder_walk.h"
#include "model/file_item.h"

namespace vlcli {
namespace {

// The file's identity after links, "." and ".." are resolved; the path as
// given when it cannot be resolved.
std::string Resolved(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out = real;
  std::free(real);
  return out;
}

std::vector<std::string> Walk(const std::string& folder, std::optional<vl::ConversionMode> mode,
                              std::vector<vl::SkippedFolder>* skipped) {
  if (mode) return vl::FilesInFolder(folder, *mode, vl::kMaxFolderDepth, skipped);
  std::vector<std::string> found =
      vl::FilesInFolder(folder, vl::ConversionMode::kTextToSpeech, vl::kMaxFolderDepth, skipped);
  // The second walk sees the same folders: its skips are already known.
  std::vector<std::string> audio = vl::FilesInFolder(folder, vl::ConversionMode::kSpeechToText);
  found.insert(found.end(), audio.begin(), audio.end());
  std::sort(found.begin(), found.end());
  return found;
}

// Why the path names nothing to read, without the path; "" when it exists.
std::string MissingReason(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return "";
  switch (errno) {
    case ELOOP:
      return "a link loop (the link leads back to itself)";
    case EACCES:
      return "cannot be reached (permission denied)";
    case ENAMETOOLONG:
      return "the name is too long";
    case ENOTDIR:
      return "a part of the path is not a folder";
    case ENOENT:
      return "no such file or folder";
    default:
      return std::strerror(errno);
  }
}

// The folder part of `file` below the named `folder` ("" at its top). The
// walk never leaves the folder, so no piece is ".."; the check keeps it so.
std::string SubFolderIn(const std::string& folder, const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path relative = fs::path(file).lexically_relative(fs::path(folder)).parent_path();
  for (const fs::path& piece : relative)
    if (piece == ".." || piece == ".") return "";
  return relative.string();
}

}  // namespace

std::vector<std::string> BatchPaths::Files() const {
  std::vector<std::string> files;
  for (const BatchEntry& e : entries)
    if (e.kind == BatchEntry::kFile) files.push_back(e.path);
  return files;
}

std::string BatchPaths::RelativeFolderOf(const std::string& file) const {
  for (const BatchEntry& e : entries)
    if (e.kind == BatchEntry::kFile && e.path == file) return e.relativeFolder;
  return "";
}

const BatchEntry* BatchPaths::FirstUnusable() const {
  for (const BatchEntry& e : entries)
    if (e.kind == BatchEntry::kUnusable) return &e;
  return nullptr;
}

std::string MissingPathReason(const std::string& path) {
  const std::string reason = MissingReason(path);
  return reason.empty() ? "" : reason + ": " + path;
}

BatchPaths CollectBatchPaths(const std::vector<std::string>& paths, std::optional<vl::ConversionMode> mode) {
  BatchPaths batch;
  std::set<std::string> seen;
  auto add = [&](const std::string& file, const std::string& relative) {
    if (seen.insert(Resolved(file)).second) batch.entries.push_back({BatchEntry::kFile, file, "", relative});
  };
  for (const std::string& p : paths) {
    const std::string missing = MissingReason(p);
    if (!missing.empty()) {
      batch.entries.push_back({BatchEntry::kUnusable, p, missing, ""});
      continue;
    }
    struct stat st {};
    stat(p.c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      std::vector<vl::SkippedFolder> skipped;
      const std::vector<std::string> found = Walk(p, mode, &skipped);
      for (const vl::SkippedFolder& s : skipped)
        batch.entries.push_back({BatchEntry::kSkippedFolder, s.path, "folder skipped: it " + s.reason, ""});
      if (found.empty()) batch.emptyFolders.push_back(p);
      for (const std::string& f : found) add(f, SubFolderIn(p, f));
      continue;
    }
    // A FIFO or a device named like a text would block or never end.
    if (!S_ISREG(st.st_mode)) {
      batch.entries.push_back({BatchEntry::kUnusable, p, "not a regular file", ""});
      continue;
    }
    add(p, "");
  }
  return batch;
}

}  // namespace vlcli
