#pragma once
// The window program's start-up steps on Qt, run in order by vl::RunStartup:
// crash reporting, the look, the update offer, the single instance, the
// temporary folder's clean-up, the window, the low-disk warning, the loop,
// and the teardown. The QApplication exists before the first step (the
// crash component's notices need it) and outlives the last.
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "model/prompter.h"
#include "startup/startup_steps_base.h"
#include "ui/c_main_dlg.h"

class QApplication;
class QTranslator;

namespace vlui {

class SingleInstance;

class QtStartupSteps : public vl::StartupStepsBase {
 public:
  struct Options {
    QStringList arguments;  // the command line after the program name
    // Answers the start-up's dialogs; default: a TipDlg the user answers.
    std::function<int(const vl::TipText&)> prompt;
    // Handed to the window (its update fields are filled here).
    CMainDlg::Options window;
    // Runs once the window shows, before the loop (tests drive it from here).
    std::function<void(CMainDlg&)> windowShown;
    QString instanceName;  // default: InstanceServerName()
    // The English texts on a system whose language is not Chinese; tests
    // keep the texts of the sources.
    bool translate = true;
    std::optional<vl::CrashReportingOptions> crash;  // default: the program's own
  };

  QtStartupSteps(QApplication& app, Options options);
  ~QtStartupSteps() override;

  void PrepareToolkit() override;
  bool OfferUpdate() override;
  void ShowUpdaterFailed(const std::string& why) override;
  bool ClaimSingleInstance() override;
  void HandOverToRunningInstance() override;
  void CleanTempFolder() override;
  void CreateMainWindow() override;
  void WarnLowDisk(const vl::LowDiskCheck& check) override;
  int RunMessageLoop() override;
  void Shutdown() override;
  void EarlyExit() override;

  // A termination signal: the loop ends (also one not yet running) and the
  // teardown closes the window as a close does, without asking.
  void Terminate();

  CMainDlg* window() const { return window_.get(); }
  // The crash-report component's notice, from any thread (also its own).
  void ShowCrashNotice(const std::string& title, const std::string& text) override;
  SingleInstance* instance() const { return instance_.get(); }

 protected:
  void UpdateAnswered(const vl::AppInfo& checked) override;

 private:
  int Prompt(const vl::TipText& tip);
  // On the GUI thread: the start-up's notices one after the other. One that
  // comes while another is open (its dialog runs the loop) waits its turn.
  void InTurn(std::function<void()> show);
  // On the GUI thread: the answer into the record and the window, then the
  // offer; an accepted update that started closes the window.
  void TakeUpdateAnswer(const vl::AppInfo& checked);
  // The running window's answer to a later start: to the front, restored,
  // with the files it was given added in the current mode.
  void Receive(const QStringList& arguments);
  // The loop ends when the window has closed, also when it was hidden
  // first (Qt's last-window rule counts only visible windows).
  void QuitWhenClosed(QWidget& window);

  QApplication& app_;
  Options options_;
  std::unique_ptr<QObject> noticeContext_;  // notices posted from other threads
  std::unique_ptr<QTranslator> english_;
  std::unique_ptr<QTranslator> toolkit_;  // Qt's own dialogs
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<CMainDlg> window_;
  std::deque<std::function<void()>> turns_;  // notices waiting for the open one
  bool inTurn_ = false;
  bool openFailed_ = false;
  bool handedOver_ = false;
  bool terminated_ = false;
};

}  // namespace vlui
