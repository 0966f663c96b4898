#pragma once
// Which folder holds the models: the one given on the command line, else
// the setting "ModelsFolder" in section [App] of the settings file, else
// "models" in the program's data folder.
#include <string>

namespace vl {

// The value of ModelsFolder with blanks kept inside it (folder names have
// spaces) and a leading "~/" taken as the home folder; "" when unset.
std::string ModelsFolderSetting(const std::string& settingsPath);

// No trailing '/'.
std::string ResolveModelsFolder(const std::string& commandLineFolder, const std::string& settingsPath);

// Why the models folder cannot be used, in plain words: a file, a link to
// nothing, a link loop, a folder that cannot be entered. "" when it can,
// or when it does not exist yet (nothing is installed; a pull makes it).
std::string ModelsFolderProblem(const std::string& folder);

}  // namespace vl
