#pragma once
// The workers' four messages, carried to the window on the GUI thread. Each
// call waits until the window has handled it (a worker on the GUI thread is
// served directly); after Close() the messages are dropped so that a worker
// finishing during the close never waits for a window that is going away.
#include "model/window_sink.h"
#include "ui/gui_call.h"

namespace vlui {

class QtWindowSink : public vl::IWindowSink {
 public:
  // `window` lives on the GUI thread and handles the messages there; it
  // must outlive the sink or Close() must have been called.
  QtWindowSink(QObject* context, vl::IWindowSink& window) : call_(context), window_(window) {}

  void OnProbeDone(const std::string& workPath, bool ok) override;
  void OnCommandDone(int argument, int code, const vl::CommandOutcome& outcome) override;
  void OnItemProgress(int row, int percent) override;
  void OnItemDone(int row, const vl::ItemOutcome& outcome) override;

  void Close() { call_.Cancel(); }

 private:
  GuiCall call_;
  vl::IWindowSink& window_;
};

}  // namespace vlui
