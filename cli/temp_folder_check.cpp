#include "cli/temp_folder_check.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "support/file_error.h"
#include "support/paths.h"

namespace vlcli {

std::string TempFolderProblem(const std::string& temp) {
  if (temp.empty()) return "the data folder is unknown (no home folder and no XDG_DATA_HOME)";
  std::string pattern = vl::JoinPath(temp, ".vl-check-XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return vl::DescribeFileError(errno, pattern, vl::FileAction::kWrite);
  close(fd);
  unlink(name.data());
  return "";
}

}  // namespace vlcli
