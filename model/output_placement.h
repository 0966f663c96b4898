#pragma once
// Where each written file goes and what it is called before MakeUniquePath
// picks the free variant. Folders end with '/'; names never pass the
// 255-byte file name limit (long stems are shortened).
#include <string>

#include "model/file_item.h"

namespace vl {

// The item's own folder: that of sourcePath for .doc/.docx (their work path
// is a temporary file), else that of workPath.
std::string SourceFolderOf(const FileItem& item);

// folder + stem + tail: a file in a process's run folder; an empty folder
// means the temporary folder itself.
std::string WorkFileName(const std::string& folder, const std::string& stem, const std::string& tail);

// The item's output: its outputPath folder (as typed, with or without '/';
// its own folder when empty) + baseName + "." + extension of the kind.
std::string ItemOutputCandidate(const FileItem& item, FormatCode outputKind);

// The folder for the typed text's output: the chosen folder when given,
// else the Desktop (created when missing, the home folder when it cannot be).
std::string TypedTextOutputFolder(const std::string& chosenFolder);
// folder + stem ("" = "vlconverter", the window's name) + "." + extension
// of the kind.
std::string TypedTextOutputCandidate(const std::string& folder, FormatCode outputKind, const std::string& stem = "");

// In the work folder (as WorkFileName; "" = temp):
std::string ItemPreviewCandidate(const FileItem& item, const std::string& folder = "");  // baseName + ".wav"
std::string MiddlePcmCandidate(const FileItem& item, const std::string& folder = "");    // baseName + "_middle.pcm"
std::string TypedTextPreviewCandidate(const std::string& folder = "");  // "vlconverter.wav"
std::string TypedTextPcmCandidate(const std::string& folder = "");      // "vlconverter.pcm"
std::string TypedTextEditFile(const std::string& folder = "");          // "vledit.txt"

}  // namespace vl
