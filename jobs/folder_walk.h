#pragma once
// The files a folder contributes to the list: every file below it whose
// kind fits the mode, in name order. Symlinked folders are not followed
// (a link to a parent would never end) and the walk goes at most
// kMaxFolderDepth levels down.
#include <string>
#include <vector>

#include "model/codes.h"

namespace vl {

constexpr int kMaxFolderDepth = 16;

// A folder the walk did not enter, and why.
struct SkippedFolder {
  std::string path;
  std::string reason;  // "cannot be read (permission denied)", "lies more than 16 folders deep", ...
};

std::vector<std::string> FilesInFolder(const std::string& folder, ConversionMode mode, int maxDepth = kMaxFolderDepth,
                                       std::vector<SkippedFolder>* skipped = nullptr);

}  // namespace vl
