#pragma once
// What the file list needs to learn about a newly added file. Kept behind an
// interface so the list does not depend on how audio and text are read.
#include "model/file_item.h"

namespace vl {

class IItemProber {
 public:
  virtual ~IItemProber() = default;
  // Fills durationSeconds of a speech item; false when the file is no
  // readable recording.
  virtual bool ProbeAudio(FileItem& item) = 0;
  // Converts a .doc/.docx source into its work path when needed, then fills
  // textEncoding and charCount. Never refuses: an unreadable text gets
  // encoding -1 and count 0.
  virtual void ProbeText(FileItem& item) = 0;
};

}  // namespace vl
