/*
 * Composes candidate paths for outputs, previews and intermediates. Outputs start from a chosen or
 * source folder and go through JoinPath, while working files go through WorkFileName; both shorten
 * names with FitFileName.
 */
#include "model/output_placement.h"

#include "model/unique_path.h"
#include "support/paths.h"

namespace vl {
namespace {

std::string WithExtension(FormatCode outputKind) { return std::string(".") + ExtensionOfFormat(outputKind); }

}  // namespace

std::string SourceFolderOf(const FileItem& item) {
  bool document = item.kind == FormatCode::kDoc || item.kind == FormatCode::kDocx;
  return FolderOf(document ? item.sourcePath : item.workPath);
}

std::string WorkFileName(const std::string& folder, const std::string& stem, const std::string& tail) {
  std::string base = folder.empty() ? GetTempFolder() : folder;
  // No temporary folder means no path at all, so callers get "" rather than a name relative to the
  // current folder.
  if (base.empty()) return std::string();
  // "/tmp/run" with stem "talk" and tail "_pcm.pcm" gives "/tmp/run/talk_pcm.pcm".
  if (base.back() != '/') base += '/';
  return base + FitFileName(stem, tail);
}

std::string ItemOutputCandidate(const FileItem& item, FormatCode outputKind) {
  // outputPath is taken as a folder here, so call this before it is replaced by the written file's
  // path.
  std::string folder = item.outputPath.empty() ? SourceFolderOf(item) : item.outputPath;
  return JoinPath(folder, FitFileName(item.baseName, WithExtension(outputKind)));
}

std::string TypedTextOutputFolder(const std::string& chosenFolder) {
  if (!chosenFolder.empty()) return chosenFolder;
  return GetDesktopFolder();
}

std::string TypedTextOutputCandidate(const std::string& folder, FormatCode outputKind, const std::string& stem) {
  return JoinPath(folder, FitFileName(stem.empty() ? "vlconverter" : stem, WithExtension(outputKind)));
}

std::string ItemPreviewCandidate(const FileItem& item, const std::string& folder) {
  return WorkFileName(folder, item.baseName, ".wav");
}

std::string MiddlePcmCandidate(const FileItem& item, const std::string& folder) {
  return WorkFileName(folder, item.baseName, "_middle.pcm");
}

std::string TypedTextPreviewCandidate(const std::string& folder) {
  return WorkFileName(folder, "vlconverter", ".wav");
}

// The stem is fixed, so calls with the same folder give the same candidate.
std::string TypedTextPcmCandidate(const std::string& folder) { return WorkFileName(folder, "vlconverter", ".pcm"); }

std::string TypedTextEditFile(const std::string& folder) { return WorkFileName(folder, "vledit", ".txt"); }

}  // namespace vl
