/*
 * Explains an unusable temporary folder, treating an empty path as an unknown data folder.
 */
#include "cli/temp_folder_check.h"

#include "support/file_error.h"

namespace vlcli {

std::string TempFolderProblem(const std::string& temp) {
  if (temp.empty()) return "the data folder is unknown (no home folder and no XDG_DATA_HOME)";
  return vl::FolderWriteProblem(temp);
}

}  // namespace vlcli
