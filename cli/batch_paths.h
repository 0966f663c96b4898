#pragma once
// The paths the user named, turned into the files of a batch: folders
// walked (every folder the walk skips is kept with its reason), every file
// once however it was spelled (a.txt, ./a.txt and /abs/a.txt are one file),
// and a named path that cannot be used kept with its reason.
#include <optional>
#include <string>
#include <vector>

#include "model/codes.h"

namespace vlcli {

struct BatchEntry {
  enum Kind { kFile, kSkippedFolder, kUnusable };
  Kind kind = kFile;
  std::string path;
  std::string problem;  // why a folder was skipped or a named path cannot be used
  // A file found in a named folder: its sub-folder there ("a/b", "" at the
  // top), so an output folder can keep the same layout.
  std::string relativeFolder;
};

struct BatchPaths {
  std::vector<BatchEntry> entries;        // in the order named, each file once
  std::vector<std::string> emptyFolders;  // named folders that held no matching file

  std::vector<std::string> Files() const;
  // The relativeFolder of a listed file, "" for one not found in a folder.
  std::string RelativeFolderOf(const std::string& file) const;
  // The first named path that is no file or folder to read, or null.
  const BatchEntry* FirstUnusable() const;
};

// Why a named path cannot be used at all ("no such file or folder",
// "a link loop", ...), or "" when it names something that exists.
std::string MissingPathReason(const std::string& path);

// mode: the conversion's mode, or -1 for both (probe). A named file of the
// wrong kind is kept in `files` for the caller to refuse or list.
BatchPaths CollectBatchPaths(const std::vector<std::string>& paths, std::optional<vl::ConversionMode> mode);

}  // namespace vlcli
