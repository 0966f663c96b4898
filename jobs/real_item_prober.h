#pragma once
// The prober the program uses: recordings through the restricted FFmpeg
// opener, texts through the text readers and the document helper.
#include <chrono>

#include "jobs/item_prober.h"

namespace vl {

class RealItemProber : public IItemProber {
 public:
  // helperTimeout bounds one run of the document helper.
  explicit RealItemProber(std::chrono::milliseconds helperTimeout = std::chrono::seconds(120))
      : helperTimeout_(helperTimeout) {}
  bool ProbeAudio(FileItem& item) override;
  void ProbeText(FileItem& item) override;

 private:
  std::chrono::milliseconds helperTimeout_;
};

}  // namespace vl
