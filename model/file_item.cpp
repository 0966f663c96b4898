/*
 * Fills in the record for one added path: names and kind first, then the intermediate files and
 * the output folder, which depend on them.
 */
#include "model/file_item.h"

#include "model/output_placement.h"
#include "model/unique_path.h"
#include "support/files.h"
#include "support/paths.h"

namespace vl {

FileItem MakeFileItem(const std::string& path, ConversionMode mode, const std::string& workFolder) {
  FileItem item;
  item.sourcePath = path;
  item.workPath = path;
  item.fileSize = static_cast<uint64_t>(RegularFileBytes(path));  // UINT64_MAX when unreadable
  item.fileName = FileNameOf(path);
  item.displayName = item.fileName;
  item.baseName = BaseNameOf(path);
  item.kind = GetFormatCode(path, mode);
  if (item.kind == FormatCode::kDoc || item.kind == FormatCode::kDocx) {
    std::string candidate = WorkFileName(workFolder, item.baseName, "_vl.txt");
    std::string reserved = candidate.empty() ? std::string() : MakeUniquePath(candidate, true, 0600);
    // A second try is made only for the default folder, once EnsureDataFolders has succeeded; a
    // folder the caller named is not retried.
    if (reserved.empty() && workFolder.empty() && EnsureDataFolders()) reserved = MakeUniquePath(candidate, true, 0600);
    item.workPath = reserved;
  }
  // These two are only names; unlike the document's text file, nothing is reserved on disk here.
  item.pcmPath = WorkFileName(workFolder, item.baseName, "_pcm.pcm");
  item.decodedPcmPath = WorkFileName(workFolder, item.baseName, ".pcm");
  item.segmentCount = 0;
  // Must follow kind and workPath, since SourceFolderOf reads both.
  item.outputPath = SourceFolderOf(item);
  item.mode = mode;
  item.previewItem = false;
  item.probed = false;
  item.decoded = false;
  item.totalSamples = 0;
  // Placeholders until a decoder reports the real format.
  item.sampleRate = 8000;
  item.bitsPerSample = 16;
  item.channels = 2;
  return item;
}

}  // namespace vl
