// A list run from its start to its end: the stop, the rows a stop left
// untouched, the bar that says how the run ended, and what a row offers
// afterwards (its file, its folder, its reason, its recognised text).
#include <QAction>
#include <QMenu>
#include <QTableView>

#include <ui_list.h>
#include <ui_main_wnd.h>

#include "jobs/command_codes.h"
#include "support/paths.h"
#include "ui/c_main_dlg.h"
#include "ui/loading_dlg.h"
#include "ui/recognised_text.h"
#include "ui/run_notice.h"
#include "ui/text_view_dlg.h"
#include "ui/tip_dlg.h"

namespace vlui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A job ends the item in progress with a reason starting "stopped" when a
// stop cut it short; nothing of it was written.
bool StoppedReason(const std::string& error) { return error.rfind("stopped", 0) == 0; }

}  // namespace

void CMainDlg::BeginListRun() {
  stopRequested_ = false;
  runConverted_ = runFailed_ = runStopped_ = 0;
  reported_.assign(static_cast<size_t>(session_->ItemCount()), 0);
  notice_->hide();
  ShowStopButton(true);
}

// As the command line's Ctrl-C: the job ends after its current segment or
// chunk and the file in progress is not written.
void CMainDlg::StopRun() {
  if (!session_->Running()) return;
  stopRequested_ = true;
  ui_->btn_stop->setEnabled(false);
  ui_->btn_stop->setText(tr("正在停止..."));
  session_->Stop();
}

void CMainDlg::ShowStopButton(bool on) {
  ui_->btn_stop->setText(tr("停止转换"));
  ui_->btn_stop->setEnabled(on);
  ui_->btn_stop->setVisible(on);
  ui_->btn_start->setVisible(!on);
}

// Counts a list run's rows; true when the row is marked here (a stopped one).
bool CMainDlg::NoteItemDone(int row, const vl::ItemOutcome& outcome) {
  // A try-listen's copy is no output of the row.
  if (row < 0 || static_cast<size_t>(row) >= reported_.size()) return false;
  reported_[static_cast<size_t>(row)] = 1;
  if (outcome.ok) {
    ++runConverted_;
    adapter_->SetOutput(row, Q(outcome.outputPath));
    return false;
  }
  if (StoppedReason(outcome.error)) {
    ++runStopped_;
    adapter_->SetFailed(row, tr("转换已停止，这个文件没有写入。"), tr("已停止"));
    return true;
  }
  ++runFailed_;
  return false;
}

void CMainDlg::EndListRun() {
  ShowStopButton(false);
  int notStarted = 0;
  if (stopRequested_) {
    for (size_t i = 0; i < reported_.size() && static_cast<int>(i) < adapter_->rowCount(); ++i) {
      if (reported_[i]) continue;
      adapter_->SetFailed(static_cast<int>(i), tr("转换已停止，这个文件没有开始。"), tr("未开始"));
      ++notStarted;
    }
  }
  RunCounts counts;
  counts.converted = runConverted_;
  counts.failed = runFailed_;
  counts.stopped = runStopped_;
  counts.notStarted = notStarted;
  const QString folder = lastWritten_.empty() ? QString() : Q(vl::FolderOf(lastWritten_));
  notice_->ShowRun(RunSummary(counts), folder, counts.failed + counts.stopped + notStarted > 0);
  reported_.clear();
  stopRequested_ = false;
}

// The typed text: written, stopped by the cover's close button, or failed
// (its reason was shown as it came).
void CMainDlg::EndTextRun(const vl::CommandOutcome& outcome) {
  const std::string written = session_->TypedTextOutput();
  if (outcome.succeeded > 0 && !written.empty()) {
    notice_->ShowRun(tr("文字已转换为：%1").arg(Q(written)), Q(vl::FolderOf(written)), false);
  } else if (stopRequested_) {
    notice_->ShowRun(tr("已停止：文字没有转换，没有写入文件。"), QString(), true);
  }
  stopRequested_ = false;
}

void CMainDlg::OpenRowOutput(int row) {
  if (row < 0 || row >= adapter_->rowCount()) return;
  const QString output = adapter_->Row(row).output;
  if (!output.isEmpty()) options_.openFile(output);
}

void CMainDlg::ShowRowReason(int row) {
  if (row < 0 || row >= adapter_->rowCount() || !adapter_->Row(row).failed) return;
  Prompt(Notice(adapter_->Row(row).source, adapter_->Row(row).reason));
}

void CMainDlg::ShowRecognisedText(int row) {
  if (row < 0 || row >= adapter_->rowCount() || adapter_->Row(row).output.isEmpty()) return;
  const ListRow& r = adapter_->Row(row);
  std::string text, why;
  if (!ReadRecognisedText(r.output.toStdString(), session_->RunFolder(), options_.config->HelperTimeout(), &text,
                          &why)) {
    Prompt(Notice(tr("无法读取识别的文字："), Q(why)));
    return;
  }
  auto* dlg = new TextViewDlg(r.name, Q(text), this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->show();
}

// Only what the row can do is offered; a running job keeps the list as is.
void CMainDlg::ShowRowMenu(const QPoint& at) {
  const QModelIndex index = listUi_->lv_test->indexAt(at);
  if (!index.isValid()) return;
  const int row = index.row();
  listUi_->lv_test->selectRow(row);
  adapter_->SetCurrentRow(row);
  const ListRow r = adapter_->Row(row);
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("menu_row"));
  QAction* file = menu.addAction(tr("打开文件"), this, [this, row] { OpenRowOutput(row); });
  file->setEnabled(!r.output.isEmpty());
  const QString folder = Q(vl::FolderOf((r.output.isEmpty() ? r.source : r.output).toStdString()));
  menu.addAction(tr("打开文件夹"), this, [this, folder] { options_.openFolder(folder); });
  if (speechMode_) {
    QAction* text = menu.addAction(tr("查看识别文字"), this, [this, row] { ShowRecognisedText(row); });
    text->setEnabled(!r.output.isEmpty());
  }
  QAction* reason = menu.addAction(tr("查看失败原因"), this, [this, row] { ShowRowReason(row); });
  reason->setEnabled(r.failed);
  menu.addSeparator();
  QAction* remove = menu.addAction(tr("移除"), this, [this, row] { OnItemRemove(row); });
  remove->setEnabled(!session_->Running());
  menu.exec(listUi_->lv_test->viewport()->mapToGlobal(at));
}

}  // namespace vlui
