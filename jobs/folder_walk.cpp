#include "jobs/folder_walk.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "support/paths.h"

namespace fs = std::filesystem;

namespace vl {
namespace {

std::string ReasonOf(const std::error_code& ec) {
  if (ec == std::errc::permission_denied) return "cannot be read (permission denied)";
  return "cannot be read (" + ec.message() + ")";
}

// A folder that cannot be listed, or is left out for its depth, is reported
// so the user knows which files the batch did not see.
void Walk(const fs::path& folder, ConversionMode mode, int depthLeft, int maxDepth, std::vector<std::string>& out,
          std::vector<SkippedFolder>* skipped) {
  std::error_code ec;
  std::vector<fs::path> entries;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec && skipped) skipped->push_back({folder.string(), ReasonOf(ec)});
  std::sort(entries.begin(), entries.end());
  for (const fs::path& p : entries) {
    const fs::file_status own = fs::symlink_status(p, ec);
    if (ec) continue;
    if (fs::is_directory(own)) {
      if (depthLeft > 0)
        Walk(p, mode, depthLeft - 1, maxDepth, out, skipped);
      else if (skipped)
        skipped->push_back({p.string(), "lies more than " + std::to_string(maxDepth) + " folders deep"});
      continue;
    }
    // A link to a file counts as the file; a link to a folder is skipped.
    if (!fs::is_regular_file(fs::status(p, ec)) || ec) continue;
    if (GetFormatCode(p.string(), mode) != FormatCode::kUnsupported) out.push_back(p.string());
  }
}

}  // namespace

std::vector<std::string> FilesInFolder(const std::string& folder, ConversionMode mode, int maxDepth,
                                       std::vector<SkippedFolder>* skipped) {
  std::vector<std::string> out;
  Walk(fs::path(folder), mode, maxDepth, maxDepth, out, skipped);
  return out;
}

}  // namespace vl
