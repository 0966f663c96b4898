#include "ui/qt_window_sink.h"

namespace vlui {

// Every argument is copied into the call: after a cancel the worker's own
// copies may be gone while the GUI thread still runs the handler.
void QtWindowSink::OnProbeDone(const std::string& workPath, bool ok) {
  vl::IWindowSink* w = &window_;
  call_.Run([w, workPath, ok] { w->OnProbeDone(workPath, ok); return 0; }, 0);
}

void QtWindowSink::OnCommandDone(int argument, int code, const vl::CommandOutcome& outcome) {
  vl::IWindowSink* w = &window_;
  call_.Run([w, argument, code, outcome] { w->OnCommandDone(argument, code, outcome); return 0; }, 0);
}

void QtWindowSink::OnItemProgress(int row, int percent) {
  vl::IWindowSink* w = &window_;
  call_.Run([w, row, percent] { w->OnItemProgress(row, percent); return 0; }, 0);
}

void QtWindowSink::OnItemDone(int row, const vl::ItemOutcome& outcome) {
  vl::IWindowSink* w = &window_;
  call_.Run([w, row, outcome] { w->OnItemDone(row, outcome); return 0; }, 0);
}

}  // namespace vlui
