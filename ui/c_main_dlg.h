#pragma once
// The one window: the two modes, the editor and the file list, the settings
// column, and the answers to the workers. Everything here runs on the GUI
// thread; workers reach it only through the sink and the prompter.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_config.h"
#include "app/session.h"
#include "engine/models/model_catalogue.h"
#include "model/prompter.h"
#include "model/window_sink.h"
#include "ui/c_test_adapter_fix.h"
#include "ui/drop_target.h"
#include "ui/last_folders.h"
#include "ui/reason_texts.h"

class QAbstractButton;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTableView;
class QTextEdit;
class QToolButton;

namespace Ui {
class MainWnd;
class TextPage;
class ListPage;
class AttributePanel;
}

namespace vlui {

class CTipWnd;
class LoadingDlg;
class RunNotice;
class PreviewPlayer;
class QtPrompter;
class QtWindowSink;

// What the update check found (filled by start-up; nothing by default).
struct UpdateOffer {
  bool newer = false;
  std::string currentVersion;  // the updater's first argument
  std::string versionInfo;     // its second
  std::string supportAccount;  // the support messenger account, from the server
};

class CMainDlg : public QWidget, public vl::IWindowSink, public IListItemClickListener, public IFileDropHandler {
  Q_OBJECT
 public:
  struct Options {
    // The settings, read once by the program; unset = the user's config.ini.
    std::optional<vl::AppConfig> config;
    vl::Session::JobsFactory makeJobs;                        // tests: recorded jobs
    std::function<int(const vl::TipText&)> prompt;            // tests: answer the window's prompts
    std::function<void(const QString& folder)> openFolder;    // default: the desktop's file manager
    std::function<void(const QString& file)> openFile;        // default: the desktop's program for it
    std::function<bool(const QString& program, const QStringList& args)> startProgram;  // the updater
    UpdateOffer update;
    QString sampleFile;  // default: program folder + "/vlwelcome.mp3"
    // The models the models dialog offers, living as long as the window;
    // unset: the built-in catalogue (tests: a hub's made-up files).
    std::function<const std::vector<vl::ModelEntry>&()> modelCatalogue;
  };

  explicit CMainDlg(Options options = {});
  ~CMainDlg() override;

  // Adding and removing (also used by drag and drop).
  bool AddFile(const QString& path);
  bool AddFolder(const QString& folder);
  void ClearList();
  void RefreshListHeader(int row);
  void OnFileDrop(const QStringList& paths) override;
  // Files handed over on the command line: the mode follows the first file.
  void OpenPaths(const QStringList& paths);
  // What an update check that answered after the window came up found.
  void SetUpdateOffer(const vlui::UpdateOffer& offer);

  // Overlay while the typed text is converted.
  void ShowBusyOverlay(int done, int total);
  void HideBusyOverlay();

  // A hand-over from a second start: the window comes to the front, and a
  // dialog open over it (a question, the models dialog) stays above it.
  void BringToFront();

  // The close request: asks while a job runs; true when the window closes.
  bool RequestClose();

  // Empty when the window can run; else why not (no run folder could be
  // made, not even for the local engine), and the window must not be shown.
  const std::string& openError() const { return openError_; }
  // Why the settings' engine could not serve (the cloud service without its
  // keys) and the local engine does instead; said once the window shows.
  const std::string& engineNotice() const { return engineNotice_; }
  // A core reason as the window shows it.
  QString ReasonText(const std::string& reason) const { return reasons_.Say(reason); }
  vl::Session& session() { return *session_; }
  CTestAdapterFix& adapter() { return *adapter_; }
  PreviewPlayer& player() { return *player_; }
  bool speechMode() const { return speechMode_; }
  // The settings the panel would hand over now (as the dispatcher gets them).
  vl::ConversionSettings PanelSettings() const;

  // IListItemClickListener
  bool OnItemClick(int row) override;
  bool OnItemRemove(int row) override;

  // The workers' messages, on the GUI thread (through QtWindowSink).
  void OnProbeDone(const std::string& workPath, bool ok) override;
  void OnCommandDone(int argument, int code, const vl::CommandOutcome& outcome) override;
  void OnItemProgress(int row, int percent) override;
  void OnItemDone(int row, const vl::ItemOutcome& outcome) override;

  static constexpr int kSampleMs = 3370;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FindControls();
  void Connect();
  void ConnectSettings();
  void ApplyEngine();

  // Mode and pages.
  void SwitchToSpeech();
  void SwitchToText();
  void ShowModeChecks();
  void RestoreEditorHints();
  void HideEditorHints();
  void ShowListPage();
  void ShowEmptyPages();

  // Commands.
  void Start();
  void TryListen();
  void ShowListenTip(const QString& text);
  void PlayListen(const QString& path);
  bool TextHandOff(const QString& typed, bool preview);
  void HandOverList();
  void HandOverText();
  void RemoveAllRows();
  QString RunOutputFolder();  // "" = next to each source
  void SetCommandButtonsEnabled(bool on);

  // Adding.
  void AddFilesDialog();
  void AddFolderDialog();
  void Clear();
  int CountRejected(const QStringList& paths);

  // Settings panel.
  void ResetSettings();
  void ChooseOriginalFolder();
  void ChooseCustomFolder();
  void SelectFolderDialog();
  QString StartFolder(LastFolders::Dialog dialog) const;

  // Links and menu.
  void ShowMenu();
  void UpdateCheck();
  void UpdateOffer();
  void OpenSupportChat();
  void ShowWechat();
  void ShowModels();
  void CloseModels();
  void ReloadEngineIfIdle();
  void SetOverlay(bool on);

  int Prompt(const vl::TipText& tip);
  void OpenFolderOf(const std::string& path);

  // A list run from start to end, and what its rows offer (main_dlg_run.cpp).
  void BeginListRun();
  void StopRun();
  void ShowStopButton(bool on);
  bool NoteItemDone(int row, const vl::ItemOutcome& outcome);
  void EndListRun();
  void EndTextRun(const vl::CommandOutcome& outcome);
  void OpenRowOutput(int row);
  void ShowRowMenu(const QPoint& at);
  void ShowRowReason(int row);
  void ShowRecognisedText(int row);
  void LaunchUpdater();
  bool WaitForWorkers();  // true once none is left

  Options options_;
  Ui::MainWnd* ui_;
  Ui::TextPage* text_;
  Ui::ListPage* listUi_;
  Ui::AttributePanel* attr_;
  CTestAdapterFix* adapter_ = nullptr;
  std::unique_ptr<QtWindowSink> sink_;
  std::unique_ptr<QtPrompter> prompter_;
  std::unique_ptr<vl::Session> session_;
  std::string openError_;
  std::string engineNotice_;
  LoadingDlg* loading_ = nullptr;
  PreviewPlayer* player_ = nullptr;
  CDropTarget* drops_ = nullptr;
  RunNotice* notice_ = nullptr;
  ReasonTexts reasons_;  // the core's reasons in the window's language
  std::unique_ptr<LastFolders> folders_;  // where the file dialogs open
  QPointer<QDialog> models_;  // the speech models dialog while it is open
  QPointer<CTipWnd> listenTip_;  // the try-listen bubble while it shows

  // Window state.
  bool speechMode_ = false;
  bool typedConversion_ = false;  // the typed-text command converts (not a preview)
  bool launchUpdaterOnClose_ = false;
  bool closing_ = false;
  bool engineReloadPending_ = false;  // models changed while a command ran
  bool closed_ = false;
  QString voice_ = QStringLiteral("0");
  vl::FormatCode audioFormat_ = vl::FormatCode::kMp3;
  vl::FormatCode docFormat_ = vl::FormatCode::kTxt;
  QString language_ = QStringLiteral("zh");
  QString outputFolder_;
  std::string lastWritten_;  // the list's last written output
  // The list run under way: which rows have their outcome, and the counts.
  std::vector<char> reported_;
  bool stopRequested_ = false;
  int runConverted_ = 0, runFailed_ = 0, runStopped_ = 0;
};

// How the window opens a file or a folder: with the settings' UrlOpener
// (an absolute program, given the path) when set, else the desktop's way.
std::function<void(const QString& path)> DesktopOpener(const std::string& urlOpener);
// The support chat link for an account number: digits only, else empty.
QString SupportChatLink(const std::string& account);
// The add-files dialog's filter for a mode, every extension in both cases.
QString AddFilesFilter(bool speech);

}  // namespace vlui
