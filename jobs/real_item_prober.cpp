#include "jobs/real_item_prober.h"

#include "audio/input_file.h"
#include "text/document_helper.h"
#include "text/text_encoding.h"

namespace vl {

bool RealItemProber::ProbeAudio(FileItem& item) {
  int64_t seconds = 0;
  if (!ProbeAudioDuration(item.workPath, &seconds)) return false;
  item.durationSeconds = seconds > INT32_MAX ? INT32_MAX : static_cast<int>(seconds);
  return true;
}

void RealItemProber::ProbeText(FileItem& item) {
  bool document = item.kind == FormatCode::kDoc || item.kind == FormatCode::kDocx;
  // A document the helper could not convert has no text to read: it is
  // listed as unreadable rather than as an empty text.
  std::string why;
  if (document && !RunDocumentHelper(item.sourcePath, item.workPath, helperTimeout_, &why)) {
    item.textEncoding = TextEncoding::kUnreadable;
    item.charCount = 0;
    // The helper's own reason (its time limit, a damaged file) is what the
    // user can act on.
    item.readProblem = "the Word document could not be converted to text" + (why.empty() ? "" : ": " + why);
    return;
  }
  item.readProblem.clear();
  item.textEncoding = DetectTextEncoding(item.workPath);
  item.charCount =
      item.textEncoding == TextEncoding::kUnreadable ? 0 : CountTextCharacters(item.workPath, item.textEncoding);
}

}  // namespace vl
