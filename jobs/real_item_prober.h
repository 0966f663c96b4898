#pragma once
// The prober the program uses: recordings through the restricted FFmpeg
// opener, texts through the text readers and the document helper.
#include "jobs/item_prober.h"

namespace vl {

class RealItemProber : public IItemProber {
 public:
  bool ProbeAudio(FileItem& item) override;
  void ProbeText(FileItem& item) override;
};

}  // namespace vl
