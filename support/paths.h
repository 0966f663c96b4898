#pragma once
// The program's folders and small file utilities.
//
// Paths are UTF-8 with '/' separators. Folder results that the original
// design gives "with a trailing separator" end with '/' here too.
#include <cstdint>
#include <string>

namespace vl {

// $XDG_DATA_HOME, else ~/.local/share; no trailing '/'. Empty when unknown.
std::string GetLocalAppDataFolder();
// GetLocalAppDataFolder() + "/Vocalith/"
std::string GetProgramDataFolder();
// GetProgramDataFolder() + "temp/"
std::string GetTempFolder();
// The running executable's folder (from /proc/self/exe), no trailing '/'.
std::string GetProgramFolder();
// Where the helper programs and the crash component live: the installed
// layout's private folder beside bin/ (PREFIX/lib/vocalith) when the program
// runs installed, else the program folder itself (the build tree keeps
// everything in build/bin). No trailing '/'; empty when unknown.
std::string GetHelperFolder();
// Where the shipped data files (the try-listen sample) live:
// PREFIX/share/vocalith when installed, else the program folder.
std::string GetSharedDataFolder();
// The two above for a given program folder (tests).
std::string HelperFolderFor(const std::string& programFolder);
std::string SharedDataFolderFor(const std::string& programFolder);
// The user's Desktop: $XDG_DESKTOP_DIR (user-dirs.dirs), else ~/Desktop,
// created when missing; the home folder when it cannot be created.
std::string GetDesktopFolder();

// Creates the data folder, its temp folder (mode 0700, with missing parents)
// and the settings file when missing. Returns false and sets *why when a
// step fails; the program then runs on with defaults.
bool EnsureDataFolders(std::string* why = nullptr);
// Creates a folder and its missing parents (the user's output folders):
// each new one gets the mode the umask leaves of 0777.
bool MakeFolderTree(const std::string& folder, std::string* why = nullptr);

// Free bytes on the volume of the path; 0 when unknown.
uint64_t GetFreeDiskBytes(const std::string& path);
// Deletes every plain file directly in the folder; sub-folders stay.
bool DeleteFilesInFolder(const std::string& folder);
// 3 for EF BB BF, 2 for FF FE or FE FF, 0 otherwise, -1 when unopenable.
int DetectTextBom(const std::string& path);

// "%.2f %s" with B, KB, MB, GB; empty for negative sizes.
std::string FormatFileSize(int64_t bytes);

// Path pieces, on '/' only.
std::string FileNameOf(const std::string& path);   // after the last '/'
std::string BaseNameOf(const std::string& path);   // FileNameOf cut at its last '.'
std::string FolderOf(const std::string& path);     // up to and including the last '/'
// Joins a folder and a name with exactly one '/' between them, whether or
// not the folder was typed with a trailing '/'. "" when a piece of the name
// is "." or "..": a joined path never leads out of its folder.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace vl
