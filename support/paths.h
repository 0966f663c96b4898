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

// Kind codes shared by the list, the output naming and the encoders.
enum FormatCode : int {
  kFormatMp3 = 0,
  kFormatWav = 1,
  kFormatAmr = 2,
  kFormatTxt = 3,
  kFormatDoc = 4,
  kFormatDocx = 5,
  kFormatSrt = 6,  // subtitles: outputs of speech to text only, never inputs
  kFormatVtt = 7,
  kFormatUnsupported = 31,
};
// mode 1 (speech to text) knows mp3/wav/amr, any other mode txt/doc/docx;
// the extension is compared without case; everything else is 31.
int GetFormatCode(const std::string& path, int mode);
// "mp3", "wav", "amr", "txt", "doc", "docx", "srt", "vtt" for codes 0..7,
// else "".
const char* ExtensionOfFormat(int code);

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
