#pragma once
// The jobs' notices as TipDlg windows, in the window's language. A worker's
// notice blocks only that worker until the user closes the dialog on the GUI
// thread; the GUI thread itself never waits for a worker. After Close()
// notices answer 8 (closed) at once.
#include <QPointer>
#include <QWidget>

#include "model/prompter.h"
#include "ui/gui_call.h"

namespace vlui {

class QtPrompter : public vl::IPrompter {
 public:
  explicit QtPrompter(QWidget* owner) : owner_(owner), call_(owner) {}
  int ShowTip(const vl::TipText& tip) override;
  void Close() { call_.Cancel(); }

 private:
  QPointer<QWidget> owner_;
  GuiCall call_;
};

}  // namespace vlui
