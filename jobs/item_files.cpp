#include "jobs/item_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "support/file_error.h"
#include "support/paths.h"

namespace vl {

std::string WorkFolderProblem(const std::string& workFolder) {
  const std::string folder = workFolder.empty() ? GetTempFolder() : workFolder;
  const std::string why = folder.empty() ? "" : FolderWriteProblem(folder);
  return why.empty() ? "the temporary folder is not writable" : why;
}

void RemoveIfPresent(const std::string& path) {
  if (!path.empty()) unlink(path.c_str());
}

int64_t FileBytes(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace vl
