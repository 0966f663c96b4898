// The window's answers to the workers, the busy cover, closing and the
// update prompts.
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <thread>

#include <optional>

#include <ui_attribute.h>
#include <ui_list.h>
#include <ui_main_wnd.h>

#include "jobs/command_codes.h"
#include "support/paths.h"
#include "ui/c_main_dlg.h"
#include "ui/c_tip_wnd.h"
#include "ui/loading_dlg.h"
#include "ui/path_text.h"
#include "ui/preview_player.h"
#include "ui/qt_prompter.h"
#include "ui/qt_window_sink.h"
#include "ui/tip_dlg.h"

namespace vlui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Formats as hh:mm:ss, so 3725 gives 01:02:05. Negative input counts as 0, and hours above 99
// simply take more digits.
QString Duration(int seconds) {
  if (seconds < 0) seconds = 0;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Takes up to three lines; further ones are dropped, and missing ones keep the TipText defaults.
vl::TipText Titled(const QString& title, const QString& headline, const QStringList& lines, const QString& ok,
                   const QString& cancel, int mode) {
  vl::TipText t;
  t.title = title.toStdString();
  t.headline = headline.toStdString();
  if (lines.size() > 0) t.line1 = lines[0].toStdString();
  if (lines.size() > 1) t.line2 = lines[1].toStdString();
  if (lines.size() > 2) t.line3 = lines[2].toStdString();
  t.okText = ok.toStdString();
  t.cancelText = cancel.toStdString();
  t.mode = mode;
  return t;
}

}  // namespace

// Takes a probe's result into the list. A readable file gets its real name, size and length or
// character count; an unreadable one loses its row and the user is told. Both then refresh the
// header and, if no row is left, go back to the start page for the current mode.
void CMainDlg::OnProbeDone(const std::string& workPath, bool ok) {
  const QString key = PathText(workPath);
  const int at = adapter_->FindKey(key);
  if (ok) {
    const std::optional<vl::FileItem> found = session_->ItemByWorkPath(workPath);
    // The item or its row may be gone by the time the probe reports, and then there is nothing to
    // update.
    if (!found || at < 0) return;
    const vl::FileItem& item = *found;
    // Works on a copy, so fields not set below, such as key and source, survive the replacement.
    ListRow row = adapter_->Row(at);
    row.name = ShownName(item.fileName);
    row.sizeText = Q(item.sizeText);
    row.progress = 0.0;
    if (item.mode == vl::ConversionMode::kSpeechToText) {
      row.thirdText = Duration(item.durationSeconds);
      listUi_->txt_time->setText(tr("时长(s)"));
      ui_->btn_empty->setText(tr("清空列表"));
    } else {
      row.thirdText = QString::number(item.charCount);
      listUi_->txt_time->setText(tr("字数"));
      ui_->btn_empty->setText(ui_->tab_set->currentWidget() == ui_->page_list ? tr("清空列表") : tr("清空文本"));
    }
    adapter_->ReplaceByKey(row);
  } else {
    // Built before the row is removed, because the path the user added is stored in that row.
    // Without a row or a source, the work path is shown.
    const QString shown = ShownPath(at >= 0 && !adapter_->Row(at).source.isEmpty() ? adapter_->Row(at).source : key);
    adapter_->RemoveByKey(key);
    Prompt(Question(shown, tr("读取该文件失败，如需要帮助请联系客服！")));
  }
  const QModelIndex selected = listUi_->lv_test->currentIndex();
  // With no selection the last row is used, which is -1 for an empty list.
  RefreshListHeader(selected.isValid() ? selected.row() : adapter_->rowCount() - 1);
  if (adapter_->rowCount() == 0)
    ui_->tab_main->setCurrentWidget(speechMode_ ? ui_->page_audio_home : ui_->page_settings);
}

// Ends a conversion command in the window: the buttons come back first, then preview, typed text
// and list each finish in their own way. Commands of other kinds are ignored.
void CMainDlg::OnCommandDone(int argument, int value, const vl::CommandOutcome& outcome) {
  using vl::CommandCode;
  const auto code = static_cast<CommandCode>(value);
  if (!vl::IsConversionCommand(code)) return;
  if (code == CommandCode::kConvertList) HideBusyOverlay();
  SetCommandButtonsEnabled(true);
  if (code == CommandCode::kPreviewItem) {
    // The argument is the item's index in the session. This is a copy, hence the UpdateItem call
    // after the change.
    vl::FileItem item = session_->Item(argument);
    if (item.previewItem) {
      // The row's later conversion must report its progress again.
      item.previewItem = false;
      session_->UpdateItem(item);
    }
    if (outcome.succeeded > 0) PlayListen(Q(item.previewPath));
    else if (listenTip_) listenTip_->close();  // the row says why
    return;
  }
  if (code == CommandCode::kConvertText) {
    // The same command serves two purposes: a typed conversion opens the output's folder,
    // otherwise the result is played as a preview.
    if (typedConversion_) {
      ShowBusyOverlay(1, 1);
      HideBusyOverlay();
      EndTextRun(outcome);
      if (outcome.succeeded > 0) OpenFolderOf(session_->TypedTextOutput());
    } else if (outcome.succeeded > 0) {
      PlayListen(Q(session_->TypedTextOutput()));
    } else if (listenTip_) {
      listenTip_->close();
    }
    return;
  }
  if (code != CommandCode::kConvertList) return;
  EndListRun();
  // The folder opens only when something was written there.
  if (outcome.succeeded > 0) OpenFolderOf(lastWritten_);
}

void CMainDlg::OnItemProgress(int row, int percent) {
  // A report may name a row that is no longer in the list; it is dropped.
  if (row < 0 || row >= adapter_->rowCount()) return;
  // Turns percent into the adapter's 0..1 scale: 58 becomes 0.58, which PercentOf shows as 58
  // again.
  adapter_->SetProgress(row, percent * 0.01);
}

void CMainDlg::OnItemDone(int row, const vl::ItemOutcome& outcome) {
  const QString reason = reasons_.Say(outcome.error);
  // A negative row means the outcome belongs to no list row, so a failure can only be told in a
  // prompt.
  if (row < 0) {
    if (!outcome.ok) Prompt(Notice(tr("转换失败："), reason));
    return;
  }
  if (row >= adapter_->rowCount()) return;
  // When this returns true, the outcome is not handled further here and the row keeps its
  // progress.
  if (NoteItemDone(row, outcome)) return;
  if (outcome.ok) {
    adapter_->SetProgress(row, 1.0);
    // The latest written path wins; OnCommandDone opens its folder once the list is finished.
    if (!outcome.outputPath.empty()) lastWritten_ = outcome.outputPath;
    return;
  }
  // No label is passed, so the cell shows the adapter's standard failure text and the reason goes
  // to the tooltip.
  adapter_->SetFailed(row, reason.isEmpty() ? tr("转换失败") : reason);
}

void CMainDlg::ShowBusyOverlay(int done, int total) {
  SetOverlay(true);
  loading_->SetCounter(done, total);
  loading_->CenterOnOwner();
  // While minimized, the counter is updated but the cover is not shown.
  if (!isMinimized()) loading_->show();
}

void CMainDlg::HideBusyOverlay() {
  if (isMinimized()) showNormal();
  loading_->hide();
  SetOverlay(false);
}

// Closes the window in a fixed order and returns false if the user declines or a close is already
// running. The closing_ flag matters because WaitForWorkers runs an event loop, in which a second
// close request can arrive.
bool CMainDlg::RequestClose() {
  if (closed_) return true;
  if (closing_) return false;  // the wait for the workers is under way
  if (session_->ActiveCommandCount() > 0 || session_->Running()) {
    const vl::TipText ask = Titled(tr("提示"), QString(), {tr("软件正处于转换状态，"), tr("是否立即退出？")},
                                   tr("确定"), tr("取消"), 2);
    // Any answer but OK keeps the window open, with nothing stopped yet.
    if (Prompt(ask) != vl::kTipOk) return false;
  }
  closing_ = true;
  CloseModels();
  // Workers waiting on the window are let go first, then stopped and
  // waited for, and only then do the list and its files go.
  sink_->Close();
  prompter_->Close();
  player_->Stop();
  session_->Stop();
  // The rows' files go only once no worker uses them; the run folder with
  // everything else goes with the session.
  if (WaitForWorkers()) RemoveAllRows();
  // Must be set before close() below: closeEvent accepts at once only when it sees this flag. With
  // closing_ alone, RequestClose would return false and the event would be ignored.
  closed_ = true;
  hide();
  // Left until here so that the updater starts after the workers were told to stop and waited for.
  if (launchUpdaterOnClose_) LaunchUpdater();
  close();
  return true;
}

// The window keeps painting while the workers end: the wait runs on a
// thread of its own and the cover says what is being waited for, and how
// long it has been. Only the close's own cover takes clicks meanwhile.
bool CMainDlg::WaitForWorkers() {
  // With nothing running there is no need for the cover or a thread, so the session is asked
  // directly.
  if (session_->ActiveCommandCount() == 0 && !session_->Running()) return session_->WaitUntilIdle(std::chrono::seconds(10));
  SetOverlay(true);
  loading_->ShowClosing(tr("正在结束转换，请稍候..."));
  loading_->CenterOnOwner();
  loading_->show();
  QEventLoop loop;
  QElapsedTimer waited;
  waited.start();
  QTimer tick;
  connect(&tick, &QTimer::timeout, this, [this, &waited] {
    // Whole seconds, rounded down: 3700 ms shows 3. The half-second tick keeps the figure from
    // lagging noticeably.
    loading_->ShowClosing(tr("正在结束转换，请稍候...（已等待 %1 秒）").arg(waited.elapsed() / 1000));
  });
  tick.start(500);
  std::atomic<bool> idle{false};
  // A plain pointer for the thread, which must not touch the window's own members.
  vl::Session* session = session_.get();
  std::thread waiter([session, &idle, &loop] {
    idle = session->WaitUntilIdle(std::chrono::seconds(10));
    // Queued, so the quit runs on the loop's own thread. Should the wait end before exec() starts,
    // the call stays in the queue and still ends the loop.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec();
  // The thread holds references to idle and loop, so it must have ended before these locals go.
  waiter.join();
  tick.stop();
  loading_->hide();
  SetOverlay(false);
  // False when the workers were still busy after ten seconds; RequestClose then leaves the rows'
  // files alone.
  return idle.load();
}

void CMainDlg::closeEvent(QCloseEvent* event) {
  // Closing by the window's own button comes through here too, so it gets the same question and
  // the same wait.
  if (!closed_ && !RequestClose()) {
    event->ignore();
    return;
  }
  event->accept();
}

void CMainDlg::SetUpdateOffer(const vlui::UpdateOffer& offer) {
  options_.update = offer;
  ui_->btn_update->setVisible(offer.newer);
}

void CMainDlg::LaunchUpdater() {
  const QString program = Q(vl::GetHelperFolder()) + QStringLiteral("/AutoUpdate");
  // A missing or non-executable updater is passed over silently, and the close carries on.
  if (!QFileInfo(program).isExecutable()) return;
  options_.startProgram(program, {Q(options_.update.currentVersion), Q(options_.update.versionInfo)});
}

// A found update goes through the close request, so a running job is never
// ended without the question.
void CMainDlg::UpdateCheck() {
  if (!options_.update.newer) {
    Prompt(Titled(tr("提示"), QString(), {tr("当前已是最新版！")}, tr("确定"), tr("取消"), 2));
    return;
  }
  const vl::TipText found = Titled(tr("更新"), tr("发现新版本，是否立即升级到最新版本？"),
                                   {tr("1、修复预览偶尔导致程序崩溃的问题；"), tr("2、优化程序,提升程序的运行效率；"),
                                    tr("3、修复其他累积的bug。")},
                                   tr("下载更新"), tr("取消"), 2);
  if (Prompt(found) != vl::kTipOk) return;
  // Set before the request, because RequestClose reads it near its end, when the window is already
  // hidden.
  launchUpdaterOnClose_ = true;
  RequestClose();
}

void CMainDlg::UpdateOffer() {
  if (!options_.update.newer) {
    Prompt(Titled(tr("提示"), QString(), {tr("当前已是最新版！")}, tr("确定"), tr("确定"), 1));
    return;
  }
  const vl::TipText ask = Titled(tr("软件更新"), QString(),
                                 {tr("下载最新版本需先关闭应用程序！"), tr("是否关闭并更新到最新版本？")},
                                 tr("关闭软件更新"), tr("取消"), 2);
  if (Prompt(ask) != vl::kTipOk) return;
  launchUpdaterOnClose_ = true;
  RequestClose();
}

}  // namespace vlui
