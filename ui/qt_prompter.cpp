/*
 * Runs each translated tip dialog through call_; the QPointer copy reads null once the owner
 * window is destroyed.
 */
#include "ui/qt_prompter.h"

#include "ui/notice_texts_qt.h"
#include "ui/tip_dlg.h"

namespace vlui {

int QtPrompter::ShowTip(const vl::TipText& tip) {
  QPointer<QWidget> owner = owner_;
  return call_.Run(
      [owner, tip] {
        TipDlg dlg(NoticeInWindowLanguage(tip), owner.data());
        return dlg.exec();
      },
      vl::kTipClosed);
}

}  // namespace vlui
