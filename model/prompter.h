#pragma once
#include <string>

namespace vl {

// The one message box, shown from the window or from a worker thread. The
// worker blocks until the answer is known.
struct TipText {
  std::string headline;
  std::string line1, line2, line3;
  std::string okText;
  std::string cancelText;
  std::string title;
  int mode = 1;  // 1: one button (the Cancel text); otherwise two buttons
};

enum TipResult : int { kTipOk = 1, kTipCancel = 2, kTipClosed = 8 };

class IPrompter {
 public:
  virtual ~IPrompter() = default;
  virtual int ShowTip(const TipText& tip) = 0;
};

}  // namespace vl
