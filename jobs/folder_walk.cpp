#include "jobs/folder_walk.h"

#include <algorithm>
#include <filesystem>

#include "support/paths.h"

namespace fs = std::filesystem;

namespace vl {
namespace {

void Walk(const fs::path& folder, int mode, int depthLeft, std::vector<std::string>& out) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& p : entries) {
    const fs::file_status own = fs::symlink_status(p, ec);
    if (ec) continue;
    if (fs::is_directory(own)) {
      if (depthLeft > 0) Walk(p, mode, depthLeft - 1, out);
      continue;
    }
    // A link to a file counts as the file; a link to a folder is skipped.
    if (!fs::is_regular_file(fs::status(p, ec)) || ec) continue;
    if (GetFormatCode(p.string(), mode) != kFormatUnsupported) out.push_back(p.string());
  }
}

}  // namespace

std::vector<std::string> FilesInFolder(const std::string& folder, int mode, int maxDepth) {
  std::vector<std::string> out;
  Walk(fs::path(folder), mode, maxDepth, out);
  return out;
}

}  // namespace vl
