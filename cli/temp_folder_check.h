#pragma once
#include <string>

namespace vlcli {

// Why no file can be made in the program's temporary folder right now, in
// plain words ("a part of /x/Vocalith/temp is not a folder"); "" when one
// can. Used to say why a document's text copy could not be made.
std::string TempFolderProblem();

}  // namespace vlcli
