#pragma once
#include <string>

namespace vlcli {

// Why no file can be made in the folder right now, in plain words ("the
// disk holding /x is full"); "" when one can. Used to say why a document's
// text copy could not be made.
std::string TempFolderProblem(const std::string& folder);

}  // namespace vlcli
