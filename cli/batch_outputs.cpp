/*
 * Settles the output places of a session's rows and takes off those that cannot or need not be
 * converted. Both passes only note row numbers while walking the list and remove them together
 * afterwards, so no index shifts during the walk. The skip pass works from each item as it then
 * stands, including an output folder set by the layout pass.
 */
#include "cli/batch_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/session.h"
#include "model/output_placement.h"
#include "support/paths.h"

namespace vlcli {
namespace {

// lstat does not follow links, so even a dangling link counts as an existing output.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string CurrentFolder() {
  // With a null buffer getcwd allocates the result itself, hence the free below.
  char* here = getcwd(nullptr, 0);
  if (here == nullptr) return ".";
  std::string folder = here;
  std::free(here);
  return folder;
}

// Rows in rising order, removed from the last so the others keep their place.
void RemoveRows(vl::Session& session, const std::vector<int>& rows) {
  // For rows 1 and 3, removing 1 first would turn 3 into 2.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) session.RemoveRow(*it);
}

}  // namespace

int KeepFolderLayout(vl::Session& session, const BatchPaths& batch, const std::string& outFolder,
                     TerminalSink& sink) {
  std::vector<int> gone;
  for (int row = 0; row < session.ItemCount(); ++row) {
    vl::FileItem item = session.Item(row);
    const std::string relative = batch.RelativeFolderOf(item.sourcePath);
    if (relative.empty()) continue;
    const std::string folder = vl::JoinPath(outFolder, relative);
    std::string why;
    if (folder.empty() || !vl::MakeFolderTree(folder, &why)) {
      sink.ReportItem(item.sourcePath, vl::ItemOutcome::Failed("the output folder " + folder + " cannot be made: " + why));
      gone.push_back(row);
      continue;
    }
    // The item is a copy; the list sees the new folder only through UpdateItem.
    item.outputPath = folder;
    session.UpdateItem(item);
  }
  RemoveRows(session, gone);
  return static_cast<int>(gone.size());
}

void SkipExistingOutputs(vl::Session& session, vl::FormatCode outputKind, TerminalSink& sink) {
  std::vector<int> gone;
  for (int row = 0; row < session.ItemCount(); ++row) {
    const vl::FileItem item = session.Item(row);
    const std::string output = vl::ItemOutputCandidate(item, outputKind);
    if (!Exists(output)) continue;
    sink.ReportSkipped(item.sourcePath, output);
    gone.push_back(row);
  }
  RemoveRows(session, gone);
}

std::string TypedTextFolder(const std::string& outFolder) {
  return outFolder.empty() ? CurrentFolder() : outFolder;
}

std::string TypedTextOutput(const std::string& outFolder, vl::FormatCode outputKind) {
  return vl::TypedTextOutputCandidate(TypedTextFolder(outFolder), outputKind, kTypedTextStem);
}

}  // namespace vlcli
