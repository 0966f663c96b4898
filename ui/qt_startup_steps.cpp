#include "ui/qt_startup_steps.h"

#include <QApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

#include "app/run_folder.h"
#include "startup/start_texts.h"
#include "support/paths.h"
#include "support/settings.h"
#include "ui/app_setup.h"
#include "ui/single_instance.h"
#include "ui/start_texts_qt.h"
#include "ui/tip_dlg.h"

namespace vlui {
namespace {

vl::TipText OneButton(const std::string& title, const std::string& line1, const std::string& line2 = {}) {
  vl::TipText t;
  t.title = StartText(title);
  t.line1 = StartText(line1);
  t.line2 = StartText(line2);
  t.okText = StartText(vl::kLowDiskOk);
  t.cancelText = t.okText;
  t.mode = 1;
  return t;
}

UpdateOffer OfferFrom(const vl::AppInfo& info) {
  UpdateOffer offer;
  offer.newer = info.updateAvailable;
  offer.currentVersion = info.versionNumber;
  offer.versionInfo = info.versionInfo;
  offer.supportAccount = QString::fromStdU16String(info.supportAccount).toStdString();
  return offer;
}

void CentreOnScreen(QWidget& w) {
  const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = w.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  w.move(frame.topLeft());
}

// Sees the window's close events; once one has been accepted (the window
// is no longer shown) the loop ends. A refused close leaves it showing.
class CloseWatcher : public QObject {
 public:
  explicit CloseWatcher(QWidget* window) : QObject(window), window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Close) {
      QTimer::singleShot(0, this, [this] {
        if (!window_->isVisible()) QCoreApplication::quit();
      });
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

QtStartupSteps::QtStartupSteps(QApplication& app, Options options)
    : vl::StartupStepsBase(options.crash ? *options.crash : vl::DefaultCrashReportingOptions()),
      app_(app),
      options_(std::move(options)),
      noticeContext_(std::make_unique<QObject>()) {}

// Crash reporting ends first here: its upload may still post notices to
// the context that goes with this object.
QtStartupSteps::~QtStartupSteps() {
  StopUpdateCheck();
  ReleaseCrashReporting();
  instance_.reset();
  window_.reset();
}

int QtStartupSteps::Prompt(const vl::TipText& tip) {
  if (options_.prompt) return options_.prompt(tip);
  TipDlg dlg(tip, window_.get());
  return dlg.exec();
}

void QtStartupSteps::InTurn(std::function<void()> show) {
  turns_.push_back(std::move(show));
  if (inTurn_) return;
  inTurn_ = true;
  while (!turns_.empty()) {
    std::function<void()> next = std::move(turns_.front());
    turns_.pop_front();
    next();
  }
  inTurn_ = false;
}

// The crash-report component's notices say what they are about: the
// service's answer to last time's crash report, or why reporting is off.
void QtStartupSteps::ShowCrashNotice(const std::string& title, const std::string& text) {
  vl::TipText tip = OneButton(title, text);
  tip.headline = QObject::tr("崩溃报告").toStdString();
  if (QThread::currentThread() == app_.thread()) {
    InTurn([this, tip] { Prompt(tip); });
    return;
  }
  // From the component's own thread: shown by the GUI thread later, never
  // waited for here.
  // A notice still queued when this object goes is dropped with its context.
  QMetaObject::invokeMethod(noticeContext_.get(), [this, tip] { InTurn([this, tip] { Prompt(tip); }); },
                            Qt::QueuedConnection);
}

void QtStartupSteps::UpdateAnswered(const vl::AppInfo& checked) {
  // A call still queued when this object goes is dropped with its context.
  QMetaObject::invokeMethod(
      noticeContext_.get(), [this, checked] { InTurn([this, checked] { TakeUpdateAnswer(checked); }); },
      Qt::QueuedConnection);
}

void QtStartupSteps::TakeUpdateAnswer(const vl::AppInfo& checked) {
  vl::AppInfo& info = vl::GetMutableAppInfo();
  vl::TakeUpdateFields(checked, info);
  // A window that is closing (hidden first) takes no offer: the button and
  // the next start have it.
  if (!window_ || terminated_ || !window_->isVisible() || !info.updateAvailable) return;
  window_->SetUpdateOffer(OfferFrom(info));
  if (vl::AnswerUpdate(*this)) window_->RequestClose();
}

void QtStartupSteps::PrepareToolkit() {
  InstallLook(app_);
  if (!options_.translate) return;
  english_ = std::make_unique<QTranslator>();
  InstallTranslation(*english_);
  toolkit_ = std::make_unique<QTranslator>();
  InstallToolkitTranslation(*toolkit_, QLocale::system());
}

bool QtStartupSteps::OfferUpdate() {
  vl::TipText offer;
  offer.title = StartText(vl::kUpdateOfferTitle);
  offer.line1 = StartText(vl::kUpdateOfferLine1);
  offer.line2 = QString::fromStdU16String(vl::GetAppInfo().updateNotes).toStdString();
  offer.okText = StartText(vl::kUpdateOfferAccept);
  offer.cancelText = StartText(vl::kUpdateOfferDecline);
  offer.mode = 2;
  return Prompt(offer) == vl::kTipOk;
}

void QtStartupSteps::ShowUpdaterFailed(const std::string& why) {
  Prompt(OneButton(vl::kNoticeTitle, vl::kUpdaterFailedLine1, why));
}

// The hand-over happens here, so that a running window that stops
// answering because it is closing (its name then comes free) lets this
// start become the window instead of losing the files.
bool QtStartupSteps::ClaimSingleInstance() {
  instance_ = std::make_unique<SingleInstance>(options_.instanceName.isEmpty() ? InstanceServerName()
                                                                               : options_.instanceName);
  if (instance_->Claim()) return true;
  handedOver_ = instance_->HandOver(AbsoluteArguments(options_.arguments));
  return !handedOver_ && instance_->Claim();
}

void QtStartupSteps::HandOverToRunningInstance() {
  if (!handedOver_) std::fprintf(stderr, "vocalith: the running window did not answer; nothing was handed over\n");
}

// Only the instance that won may clean: the files of the temporary folder
// itself, and the run folders whose owner has gone. A run folder of a
// running vocalith-cli is locked and stays, as do other sub-folders.
void QtStartupSteps::CleanTempFolder() {
  const std::string temp = vl::GetTempFolder();
  vl::DeleteFilesInFolder(temp);
  vl::RunFolder::RemoveAbandoned(temp);
}

void QtStartupSteps::CreateMainWindow() {
  CMainDlg::Options o = options_.window;
  o.update = OfferFrom(vl::GetAppInfo());
  window_ = std::make_unique<CMainDlg>(std::move(o));
  if (!window_->openError().empty()) {
    // No run folder could be made: nothing could be converted safely.
    std::fprintf(stderr, "vocalith: %s\n", window_->openError().c_str());
    TipDlg(Notice(QObject::tr("无法开始："), QString::fromStdString(window_->openError()))).exec();
    openFailed_ = true;
    return;
  }
  QObject::connect(instance_.get(), &SingleInstance::argumentsReceived, window_.get(),
                   [this](const QStringList& arguments) { Receive(arguments); });
  QuitWhenClosed(*window_);
  CentreOnScreen(*window_);
  window_->showNormal();
  window_->OpenPaths(AbsoluteArguments(options_.arguments));
}

void QtStartupSteps::QuitWhenClosed(QWidget& window) {
  auto* watcher = new CloseWatcher(&window);
  window.installEventFilter(watcher);
}

void QtStartupSteps::Receive(const QStringList& arguments) {
  CMainDlg& w = *window_;
  w.BringToFront();
  // A file manager's "Open with" on a running window: the files join the
  // list in the mode it is in, refused there as a drop refuses them.
  QStringList paths;
  for (const QString& a : arguments)
    if (!a.isEmpty()) paths << a;
  if (!paths.isEmpty()) w.OnFileDrop(paths);
}

void QtStartupSteps::WarnLowDisk(const vl::LowDiskCheck& check) {
  vl::TipText t;
  t.title = StartText(vl::kLowDiskTitle);
  t.line1 = LowDiskText1(check.place);
  t.line2 = LowDiskText2(check.place);
  t.okText = StartText(vl::kLowDiskOk);
  t.cancelText = StartText(vl::kLowDiskCancel);
  t.mode = 2;
  Prompt(t);
}

void QtStartupSteps::Terminate() {
  terminated_ = true;
  if (window_) window_->hide();
  // Ends nested loops too (a dialog waiting for an answer counts as
  // cancelled); the window's destruction stops and waits for its job.
  QCoreApplication::exit(0);
}

int QtStartupSteps::RunMessageLoop() {
  if (openFailed_) return 1;
  if (terminated_) return 0;
  if (options_.windowShown) options_.windowShown(*window_);
  return app_.exec();
}

// The name goes first: a launch during the teardown starts a window of its
// own instead of handing its files to one that is going away.
void QtStartupSteps::Shutdown() {
  StopUpdateCheck();
  instance_.reset();
  window_.reset();
  ReleaseCrashReporting();
}

void QtStartupSteps::EarlyExit() {
  StopUpdateCheck();
  instance_.reset();
  ReleaseCrashReporting();
}

}  // namespace vlui
