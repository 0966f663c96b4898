#include "model/output_placement.h"

#include "model/unique_path.h"
#include "support/paths.h"

namespace vl {
namespace {

std::string WithExtension(int outputKind) { return std::string(".") + ExtensionOfFormat(outputKind); }

}  // namespace

std::string SourceFolderOf(const FileItem& item) {
  bool document = item.kind == kFormatDoc || item.kind == kFormatDocx;
  return FolderOf(document ? item.sourcePath : item.workPath);
}

std::string TempFileName(const std::string& stem, const std::string& tail) {
  std::string temp = GetTempFolder();
  if (temp.empty()) return std::string();
  return temp + FitFileName(stem, tail);
}

std::string ItemOutputCandidate(const FileItem& item, int outputKind) {
  std::string folder = item.outputPath.empty() ? SourceFolderOf(item) : item.outputPath;
  return JoinPath(folder, FitFileName(item.baseName, WithExtension(outputKind)));
}

std::string TypedTextOutputFolder(const std::string& chosenFolder) {
  if (!chosenFolder.empty()) return chosenFolder;
  return GetDesktopFolder();
}

std::string TypedTextOutputCandidate(const std::string& folder, int outputKind) {
  return JoinPath(folder, "vlconverter" + WithExtension(outputKind));
}

std::string ItemPreviewCandidate(const FileItem& item) { return TempFileName(item.baseName, ".wav"); }

std::string MiddlePcmCandidate(const FileItem& item) { return TempFileName(item.baseName, "_middle.pcm"); }

std::string TypedTextPreviewCandidate() { return TempFileName("vlconverter", ".wav"); }

std::string TypedTextPcmCandidate() { return TempFileName("vlconverter", ".pcm"); }

std::string TypedTextEditFile() { return TempFileName("vledit", ".txt"); }

}  // namespace vl
