// The window program's start-up on Qt (offscreen): this test process runs
// the start-up as the first instance, and the real `vocalith` and
// `vocalith-cli` run beside it as other processes sharing its data folder
// and runtime folder.
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jobs/command_jobs.h"
#include "jobs/conversion_jobs.h"
#include "startup/start_texts.h"
#include "startup/startup_sequence.h"
#include "support/paths.h"
#include "support/settings.h"
#include "tests/common/form_server.h"
#include "tests/common/test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/ui/qt_app_environment.h"
#include "ui/path_text.h"
#include "ui/qt_startup_steps.h"
#include "ui/single_instance.h"
#include "ui/start_texts_qt.h"

namespace {

using vltest::FilesIn;
using vltest::TempDir;
using vltest::WaitFor;
using vltest::WriteFile;

const auto* kQt = ::testing::AddGlobalTestEnvironment(new vltest::QtAppEnvironment(false));

QString Q(const std::string& s) { return QString::fromStdString(s); }

QApplication* App() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Sets one key of the user's settings file (its line already exists there).
void SetSetting(const std::string& key, const std::string& value) {
  const std::string path = vl::GetAppInfo().settingsPath;
  std::istringstream in(vltest::ReadFile(path));
  std::string out, line;
  while (std::getline(in, line)) out += (line.rfind(key + "=", 0) == 0 ? key + "=" + value : line) + "\n";
  WriteFile(path, out);
}

std::string UpdateReply(const std::string& version, const std::string& memo) {
  return R"({"errno":"1000","res":{"OlVersion":")" + version + R"(","UpdateMemo":")" + memo + R"("}})";
}

// Holds a list conversion until stopped: a job the window must not end
// without asking.
class HoldingJobs : public vl::ICommandJobs {
 public:
  explicit HoldingJobs(const vl::JobEnvironment& env) : real_(env) {}
  vl::CommandOutcome ProbeAll(const vl::JobContext& ctx) override { return real_.ProbeAll(ctx); }
  vl::CommandOutcome ConvertList(const vl::JobContext& ctx) override {
    running = true;
    while (!ctx.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stopped = true;
    return {};
  }
  vl::CommandOutcome PreviewItem(int, const vl::JobContext&) override { return {}; }
  vl::CommandOutcome ConvertText(const vl::JobContext&, std::string*) override { return {}; }
  void ClearList() override {}

  static inline std::atomic<bool> running{false};
  static inline std::atomic<bool> stopped{false};

 private:
  vl::ConversionJobs real_;
};

// The Qt steps with every call recorded; the updater can be made to fail.
class RecordingSteps : public vlui::QtStartupSteps {
 public:
  using QtStartupSteps::QtStartupSteps;
  std::vector<std::string> calls;
  bool updaterFails = false;

  void RegisterCrashReporting() override { Note("crash", [&] { QtStartupSteps::RegisterCrashReporting(); }); }
  void PrepareToolkit() override { Note("toolkit", [&] { QtStartupSteps::PrepareToolkit(); }); }
  void StartUpdateCheck() override {
    calls.push_back("update check");
    QtStartupSteps::StartUpdateCheck();
  }
  bool OfferUpdate() override {
    calls.push_back("offer");
    return QtStartupSteps::OfferUpdate();
  }
  bool StartUpdater(std::string* why) override {
    calls.push_back("updater");
    if (!updaterFails) return QtStartupSteps::StartUpdater(why);
    *why = "AutoUpdate is missing";
    return false;
  }
  bool ClaimSingleInstance() override {
    calls.push_back("claim");
    return QtStartupSteps::ClaimSingleInstance();
  }
  void CleanTempFolder() override { Note("clean", [&] { QtStartupSteps::CleanTempFolder(); }); }
  void CreateMainWindow() override { Note("window", [&] { QtStartupSteps::CreateMainWindow(); }); }
  vl::LowDiskCheck CheckDisk() override {
    calls.push_back("disk");
    return vl::LowDiskCheck{};  // plenty of room, whatever this machine has
  }
  int RunMessageLoop() override {
    calls.push_back("loop");
    return QtStartupSteps::RunMessageLoop();
  }
  void Shutdown() override { Note("shutdown", [&] { QtStartupSteps::Shutdown(); }); }
  void EarlyExit() override { Note("early exit", [&] { QtStartupSteps::EarlyExit(); }); }

 private:
  template <class F>
  void Note(const char* name, F step) {
    calls.push_back(name);
    step();
  }
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(runtime_.path().c_str(), 0700);
    runtimeEnv_ = std::make_unique<vltest::ScopedEnv>("XDG_RUNTIME_DIR", runtime_.path());
    temp_ = vl::GetTempFolder();
  }
  void TearDown() override {
    for (auto& p : processes_) {
      p->kill();
      p->waitForFinished(5000);
    }
  }

  // The start-up's and the window's prompts are recorded and answered from
  // `answers` (OK once it is empty).
  vlui::QtStartupSteps::Options Options(QStringList arguments = {}) {
    vlui::QtStartupSteps::Options o;
    o.arguments = std::move(arguments);
    o.translate = false;
    o.prompt = [this](const vl::TipText& t) { return Answer(t); };
    o.window.prompt = [this](const vl::TipText& t) { return Answer(t); };
    o.window.openFolder = [](const QString&) {};
    return o;
  }
  int Answer(const vl::TipText& t) {
    prompts.push_back(t);
    if (answers.empty()) return vl::kTipOk;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  bool Prompted(const std::string& line1) const {
    return std::any_of(prompts.begin(), prompts.end(), [&](const vl::TipText& t) { return t.line1 == line1; });
  }

  // Runs the whole start-up in this process; `scenario` runs inside the
  // message loop and ends by closing the window.
  int RunFirstInstance(vlui::QtStartupSteps::Options o, std::function<void(vlui::CMainDlg&)> scenario) {
    o.windowShown = [this, scenario](vlui::CMainDlg& w) {
      QTimer::singleShot(0, &w, [this, scenario, &w] {
        scenario(w);
        w.RequestClose();
        // Closing the last window ends the loop; this only keeps a broken
        // close from hanging the test.
        QTimer::singleShot(5000, [this] {
          loopForced = true;
          QApplication::quit();
        });
      });
    };
    steps = std::make_unique<vlui::QtStartupSteps>(*App(), std::move(o));
    return vl::RunStartup(*steps);
  }

  QProcess* Start(const std::string& program, const QStringList& args, const std::string& folder = "") {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!folder.empty()) p->setWorkingDirectory(Q(folder));
    p->start(Q(vltest::BinDir() + "/" + program), args);
    p->waitForStarted(10000);
    processes_.push_back(std::move(p));
    return processes_.back().get();
  }
  // Waits for a process while this one keeps serving its own events.
  static bool Finished(QProcess* p, int ms = 20000) {
    return WaitFor([p] { return p->state() == QProcess::NotRunning; }, ms);
  }
  // True once something answers under the instance name.
  static bool InstanceAnswers() {
    QLocalSocket probe;
    probe.connectToServer(vlui::InstanceServerName());
    const bool up = probe.waitForConnected(200);
    probe.abort();
    return up;
  }
  std::vector<std::string> RunFolders() const {
    std::vector<std::string> runs;
    for (const std::string& n : FilesIn(temp_))
      if (n.rfind("run-", 0) == 0) runs.push_back(n);
    return runs;
  }
  // Starts vocalith-cli on a long text and waits for its run folder.
  std::string StartLongCliBatch(QProcess** process) {
    const std::string text = files_.file("long.txt");
    if (!Exists(text)) {
      std::string words;
      for (int i = 0; i < 20000; ++i) words += "This sentence keeps the batch busy for a while. ";
      WriteFile(text, words);
    }
    const std::vector<std::string> before = RunFolders();
    *process = Start("vocalith-cli", {"tts", "--service", "local", "--format", "wav", "--quiet", "--out",
                                      Q(files_.path()), Q(text)});
    std::string made;
    WaitFor(
        [&] {
          for (const std::string& r : RunFolders())
            if (std::find(before.begin(), before.end(), r) == before.end()) made = r;
          return !made.empty() && Exists(temp_ + made + "/lock");
        },
        20000);
    return made;
  }

  TempDir runtime_, files_;
  std::unique_ptr<vltest::ScopedEnv> runtimeEnv_;
  std::string temp_;
  std::vector<std::unique_ptr<QProcess>> processes_;

 public:
  std::vector<vl::TipText> prompts;
  std::deque<int> answers;
  bool loopForced = false;
  std::unique_ptr<vlui::QtStartupSteps> steps;
};

// A second launch opens no window and empties nothing: the running window
// comes to the front, restored, and lists the files it was given (relative
// to the second launch's own folder) in its current mode.
TEST_F(StartupTest, SecondLaunchHandsItsFilesToTheRunningWindow) {
  WriteFile(files_.file("a.txt"), "Hello there.\n");
  WriteFile(files_.file("x.xyz"), "not a text");
  WriteFile(files_.file("tone.wav"), "RIFF");  // a recording: not for the text mode
  std::filesystem::create_directories(files_.file("sub"));
  WriteFile(files_.file("sub/c.txt"), "Another text.\n");

  int secondExit = -1;
  bool secondEnded = false, restored = false, listed = false, keptFile = false;
  QStringList sources;
  int windows = 0;
  const int code = RunFirstInstance(Options(), [&](vlui::CMainDlg& w) {
    // Written after this instance's clean-up: a later launch must leave it.
    WriteFile(temp_ + "in-use.pcm", "pcm");
    w.showMinimized();
    QProcess* second = Start("vocalith", {"a.txt", "x.xyz", "tone.wav", "sub", "a.txt"}, files_.path());
    secondEnded = Finished(second);
    secondExit = second->exitStatus() == QProcess::NormalExit ? second->exitCode() : -1;
    listed = WaitFor([&] { return w.adapter().rowCount() == 2; }, 5000);
    for (int i = 0; i < w.adapter().rowCount(); ++i) sources << w.adapter().Row(i).source;
    restored = !w.isMinimized() && w.isVisible();
    keptFile = Exists(temp_ + "in-use.pcm");
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<vlui::CMainDlg*>(top)) ++windows;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(loopForced) << "closing the window did not end the loop";
  EXPECT_TRUE(secondEnded) << "the second launch kept running (a second window?)";
  EXPECT_EQ(secondExit, 0);
  EXPECT_TRUE(listed);
  EXPECT_EQ(sources, (QStringList{Q(files_.file("a.txt")), Q(files_.file("sub/c.txt"))}));
  EXPECT_TRUE(Prompted("已过滤掉2个不支持的格式文件。")) << "the refused kinds are reported as a drop reports them";
  EXPECT_TRUE(restored);
  EXPECT_TRUE(keptFile) << "the second launch emptied the temporary folder";
  EXPECT_EQ(windows, 1);
}

// Names as bytes: one that is not UTF-8 and one whose controls would show
// it in another order ("live" U+202E "txt.exe.txt" reads "livetxt.exe.txt"
// backwards as "...exe.txt"), beside plain ones.
struct OddNames {
  std::vector<std::string> names{"plain.txt", "caf\xE9.txt", "live\xE2\x80\xAEtxt.exe.txt", "tab\tname.txt"};
  std::vector<std::string> shown{"plain.txt", "caf\\xe9.txt", "live\\u202etxt.exe.txt", "tab\\tname.txt"};
};

// The list's names once every row has been read.
std::vector<std::string> ShownNames(vlui::CMainDlg& w) {
  std::vector<std::string> names;
  for (int i = 0; i < w.adapter().rowCount(); ++i) {
    const QModelIndex at = w.adapter().index(i, vlui::CTestAdapterFix::kName);
    names.push_back(w.adapter().data(at, Qt::DisplayRole).toString().toStdString());
  }
  return names;
}

// Started with such names, the window lists every one, by its bytes, and
// shows each escaped, as the command line does, never reordered.
TEST_F(StartupTest, NamesThatAreNotUtf8OrHoldControlsAreListedAndShownEscaped) {
  const OddNames odd;
  std::vector<std::string> argv{"vocalith"};
  for (const std::string& n : odd.names) {
    WriteFile(files_.file(n), "Hello there.\n");
    argv.push_back(files_.file(n));
  }
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> sources, names, tips;
  const int code = RunFirstInstance(
      Options(vlui::PathArguments(static_cast<int>(argv.size()), args.data())), [&](vlui::CMainDlg& w) {
        WaitFor(
            [&] {
              const std::vector<std::string> now = ShownNames(w);
              return now.size() == odd.names.size() && std::count(now.begin(), now.end(), "加载中...") == 0;
            },
            60000);
        WaitFor([&] { return !w.session().Running(); }, 60000);
        names = ShownNames(w);
        for (int i = 0; i < w.adapter().rowCount(); ++i) {
          sources.push_back(vlui::PathBytes(w.adapter().Row(i).source));
          const QModelIndex at = w.adapter().index(i, vlui::CTestAdapterFix::kName);
          tips.push_back(w.adapter().data(at, Qt::ToolTipRole).toString().toStdString());
        }
      });
  EXPECT_EQ(code, 0);
  std::vector<std::string> expected;
  for (const std::string& n : odd.names) expected.push_back(files_.file(n));
  EXPECT_EQ(sources, expected) << "a name was dropped or changed";
  EXPECT_EQ(names, odd.shown);
  ASSERT_EQ(tips.size(), odd.shown.size());
  for (size_t i = 0; i < tips.size(); ++i) EXPECT_NE(tips[i].find(odd.shown[i]), std::string::npos) << tips[i];
}

// Handed to a running window by a later start, the same names arrive with
// their bytes.
TEST_F(StartupTest, ALaterStartHandsOverNamesThatAreNotUtf8) {
  const OddNames odd;
  for (const std::string& n : odd.names) WriteFile(files_.file(n), "Hello there.\n");
  bool secondEnded = false;
  int secondExit = -1;
  std::vector<std::string> sources;
  const int code = RunFirstInstance(Options(), [&](vlui::CMainDlg& w) {
    // A QProcess argument is text; the shell turns each printf octal form
    // back into the name's bytes and starts the program with them.
    const QString script = QStringLiteral(
        "dir=$1; prog=$2; shift 2; cd \"$dir\" || exit 9; n=$#; i=0; "
        "while [ $i -lt $n ]; do a=$(printf \"$1\"; printf x); set -- \"$@\" \"${a%x}\"; shift; i=$((i+1)); done; "
        "exec \"$prog\" \"$@\"");
    QStringList args{QStringLiteral("-c"), script, QStringLiteral("sh"), Q(files_.path()),
                     Q(vltest::BinDir() + "/vocalith")};
    for (const std::string& n : odd.names) {
      std::string octal;
      for (unsigned char c : n) octal += "\\" + std::to_string(c / 64) + std::to_string(c / 8 % 8) + std::to_string(c % 8);
      args << Q(octal);
    }
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral("/bin/sh"), args);
    p->waitForStarted(10000);
    processes_.push_back(std::move(p));
    QProcess* second = processes_.back().get();
    secondEnded = Finished(second);
    secondExit = second->exitStatus() == QProcess::NormalExit ? second->exitCode() : -1;
    WaitFor([&] { return w.adapter().rowCount() == static_cast<int>(odd.names.size()); }, 60000);
    for (int i = 0; i < w.adapter().rowCount(); ++i) sources.push_back(vlui::PathBytes(w.adapter().Row(i).source));
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(secondEnded);
  EXPECT_EQ(secondExit, 0);
  std::vector<std::string> expected;
  for (const std::string& n : odd.names) expected.push_back(files_.file(n));
  EXPECT_EQ(sources, expected) << "a name was dropped or changed on the way";
}

// The socket of an instance killed with SIGKILL stays behind; the next
// start takes the name over and serves later launches.
TEST_F(StartupTest, SocketOfAKilledInstanceDoesNotBlockTheNextStart) {
  QProcess* killed = Start("vocalith", {});
  ASSERT_TRUE(WaitFor([] { return InstanceAnswers(); }, 20000)) << "the first vocalith never listened";
  killed->kill();
  ASSERT_TRUE(Finished(killed));
  const std::string name = vlui::InstanceServerName().toStdString();
  ASSERT_TRUE(Exists(name)) << "no stale socket left to take over";
  EXPECT_FALSE(InstanceAnswers());

  WriteFile(files_.file("b.txt"), "Text for the new window.\n");
  int secondExit = -1;
  bool listening = false, listed = false;
  const int code = RunFirstInstance(Options(), [&](vlui::CMainDlg& w) {
    listening = steps->instance() && steps->instance()->listening();
    QProcess* second = Start("vocalith", {Q(files_.file("b.txt"))});
    if (Finished(second)) secondExit = second->exitCode();
    listed = WaitFor([&] { return w.adapter().rowCount() == 1; }, 5000);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(listening);
  EXPECT_EQ(secondExit, 0);
  EXPECT_TRUE(listed);
  EXPECT_FALSE(Exists(name + ".lock") && InstanceAnswers()) << "the name is let go at the end";
}

// While a real vocalith runs, a start in this process hands over and leaves
// early: no window, the temporary folder untouched.
TEST_F(StartupTest, StartBesideARunningWindowLeavesEarly) {
  QProcess* first = Start("vocalith", {});
  ASSERT_TRUE(WaitFor([] { return InstanceAnswers(); }, 20000));
  // Its clean-up is over once it answers a hand-over from its loop.
  QProcess* probe = Start("vocalith", {});
  ASSERT_TRUE(Finished(probe));
  ASSERT_EQ(probe->exitCode(), 0);
  WriteFile(temp_ + "theirs.pcm", "pcm");
  WriteFile(files_.file("c.txt"), "Text.\n");
  bool windowShown = false;
  vlui::QtStartupSteps::Options o = Options({Q(files_.file("c.txt"))});
  o.windowShown = [&](vlui::CMainDlg&) { windowShown = true; };
  steps = std::make_unique<vlui::QtStartupSteps>(*App(), std::move(o));
  EXPECT_EQ(vl::RunStartup(*steps), 0);
  EXPECT_FALSE(windowShown);
  EXPECT_EQ(steps->window(), nullptr);
  EXPECT_TRUE(Exists(temp_ + "theirs.pcm"));
  EXPECT_EQ(first->state(), QProcess::Running);
}

// SIGTERM (a session manager, `kill`) and SIGINT close the window the way
// a close does: the process ends 0 and its run folder is gone, not left
// for the next start to find.
TEST_F(StartupTest, TerminationSignalsCloseTheWindowAndRemoveItsRunFolder) {
  WriteFile(files_.file("listed.txt"), "Text in the list.\n");
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const std::vector<std::string> before = RunFolders();
    QProcess* window = Start("vocalith", {Q(files_.file("listed.txt"))});
    ASSERT_TRUE(WaitFor([] { return InstanceAnswers(); }, 20000)) << "vocalith never listened";
    std::string run;
    ASSERT_TRUE(WaitFor(
        [&] {
          for (const std::string& r : RunFolders())
            if (std::find(before.begin(), before.end(), r) == before.end()) run = r;
          return !run.empty();
        },
        20000));
    ASSERT_EQ(kill(static_cast<pid_t>(window->processId()), signal), 0);
    ASSERT_TRUE(Finished(window));
    EXPECT_EQ(window->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window->exitCode(), 0);
    EXPECT_FALSE(Exists(temp_ + run)) << "the run folder was left behind";
    EXPECT_FALSE(InstanceAnswers());
  }
}

// Launches at the same moment: one becomes the window, the others hand over
// to it and end.
TEST_F(StartupTest, SimultaneousLaunchesLeaveOneWindow) {
  std::vector<QProcess*> launches;
  for (int i = 0; i < 4; ++i) launches.push_back(Start("vocalith", {}));
  ASSERT_TRUE(WaitFor(
      [&] {
        return std::count_if(launches.begin(), launches.end(),
                             [](QProcess* p) { return p->state() == QProcess::NotRunning; }) == 3;
      },
      30000));
  WaitFor([] { return false; }, 500);  // a second window would still be coming up
  int running = 0;
  for (QProcess* p : launches) {
    if (p->state() == QProcess::Running) {
      ++running;
      continue;
    }
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
  }
  EXPECT_EQ(running, 1);
  EXPECT_TRUE(InstanceAnswers());
}

// The clean-up takes the temporary folder's own files and the run folders
// of processes that died; sub-folders and the run folder of a running
// vocalith-cli stay, with everything in them.
TEST_F(StartupTest, CleanUpKeepsSubFoldersAndTheRunFolderOfARunningBatch) {
  std::filesystem::create_directories(temp_ + "keep");
  WriteFile(temp_ + "keep/inner.pcm", "kept");
  WriteFile(temp_ + "old.pcm", "left by an old run");

  QProcess* running = nullptr;
  const std::string held = StartLongCliBatch(&running);
  ASSERT_FALSE(held.empty()) << "vocalith-cli made no run folder";
  QProcess* dying = nullptr;
  const std::string stale = StartLongCliBatch(&dying);
  ASSERT_FALSE(stale.empty());
  dying->kill();
  ASSERT_TRUE(Finished(dying));
  ASSERT_TRUE(Exists(temp_ + stale));
  // A file of the batch's own that it leaves alone while it runs.
  WriteFile(temp_ + held + "/mine.pcm", "in use");

  std::vector<std::string> during;
  bool heldIntact = false;
  const int code = RunFirstInstance(Options(), [&](vlui::CMainDlg& w) {
    during = FilesIn(temp_);
    // The window's own run folder is made after the clean-up and stays.
    std::string own = w.session().RunFolder();
    while (!own.empty() && own.back() == '/') own.pop_back();
    own = own.substr(own.rfind('/') + 1);
    during.erase(std::remove(during.begin(), during.end(), own), during.end());
    heldIntact = Exists(temp_ + held + "/lock") && vltest::ReadFile(temp_ + held + "/mine.pcm") == "in use";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(during, (std::vector<std::string>{"keep", held})) << "the stale run folder and old.pcm go";
  EXPECT_TRUE(heldIntact);
  EXPECT_EQ(vltest::ReadFile(temp_ + "keep/inner.pcm"), "kept");
  EXPECT_EQ(running->state(), QProcess::Running) << "the batch was disturbed";
}

// The window comes up while the update service has not answered; the
// offer comes once it does. A service that never answers holds nothing up,
// not even the close.
TEST_F(StartupTest, TheWindowComesUpWhileTheUpdateServiceIsSilent) {
  vltest::FormServer server;
  server.SetReply(UpdateReply("225", "late"));
  server.HoldReplies();
  SetSetting("UpdateUrl", server.base() + "/info");
  answers = {vl::kTipCancel};
  bool upWhileWaiting = false, asked = false, offered = false, button = false;
  int code = RunFirstInstance(Options(), [&](vlui::CMainDlg& w) {
    upWhileWaiting = w.isVisible() && steps->UpdateCheckRunning() && prompts.empty();
    asked = server.WaitSeen(1);
    server.ReleaseReplies();
    offered = WaitFor([&] { return !prompts.empty(); }, 60000);
    button = w.findChild<QPushButton*>(QStringLiteral("btn_update"))->isVisible();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(upWhileWaiting) << "the window waited for the update service";
  EXPECT_TRUE(asked);
  ASSERT_TRUE(offered) << "the late answer brought no offer";
  EXPECT_EQ(prompts[0].title, "更新");
  EXPECT_EQ(prompts[0].line2, "late");
  EXPECT_TRUE(button) << "the update button did not come with the answer";

  vltest::FormServer silent;
  silent.HoldReplies();
  SetSetting("UpdateUrl", silent.base() + "/info");
  prompts.clear();
  bool waiting = false;
  code = RunFirstInstance(Options(), [&](vlui::CMainDlg&) {
    waiting = silent.WaitSeen(1) && steps->UpdateCheckRunning();
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(loopForced);
  EXPECT_TRUE(waiting);
  EXPECT_FALSE(steps->UpdateCheckRunning()) << "the check outlived the window";
  EXPECT_TRUE(prompts.empty());
}

// An updater that cannot start is named and the window stays; the check
// starts only once the single instance was won.
TEST_F(StartupTest, UpdaterThatCannotStartIsReportedAndTheStartGoesOn) {
  vltest::FormServer server;
  server.SetReply(UpdateReply("225", ""));
  SetSetting("UpdateUrl", server.base() + "/info");
  vlui::QtStartupSteps::Options o = Options();
  bool shown = false, answered = false;
  o.windowShown = [&](vlui::CMainDlg& w) {
    shown = true;
    QTimer::singleShot(0, &w, [&] {
      answered = WaitFor([&] { return prompts.size() >= 2; }, 60000);
      w.RequestClose();
    });
  };
  RecordingSteps steps(*App(), std::move(o));
  steps.updaterFails = true;
  EXPECT_EQ(vl::RunStartup(steps), 0);
  EXPECT_TRUE(shown);
  ASSERT_TRUE(answered);
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"crash", "toolkit", "claim", "update check", "clean", "window", "disk",
                                                   "loop", "offer", "updater", "shutdown"}));
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[1].title, "提示");
  EXPECT_EQ(prompts[1].line1, "无法启动升级程序");
  EXPECT_EQ(prompts[1].line2, "AutoUpdate is missing");
}

// Accepting the offer starts AutoUpdate (which here opens its page with a
// recording opener) and closes the window the way a close does.
TEST_F(StartupTest, AcceptedUpdateStartsTheUpdaterAndClosesTheWindow) {
  vltest::FormServer server;
  server.SetReply(UpdateReply("225", "a,b"));
  const std::string opener = files_.file("opener.sh");
  const std::string marker = files_.file("opened.txt");
  WriteFile(opener, "#!/bin/sh\necho \"$1\" > '" + marker + "'\n");
  chmod(opener.c_str(), 0755);
  SetSetting("UpdateUrl", server.base() + "/info");
  SetSetting("DownloadUrl", "https://vocalith.example/download");
  SetSetting("UrlOpener", opener);

  bool windowShown = false;
  vlui::QtStartupSteps::Options o = Options();
  o.windowShown = [&](vlui::CMainDlg&) {
    windowShown = true;
    // Only the accepted update closes the window; this keeps a broken one
    // from hanging the test.
    QTimer::singleShot(120000, [this] {
      loopForced = true;
      QApplication::quit();
    });
  };
  steps = std::make_unique<vlui::QtStartupSteps>(*App(), std::move(o));
  EXPECT_EQ(vl::RunStartup(*steps), 0);
  EXPECT_TRUE(windowShown);
  EXPECT_FALSE(loopForced) << "the accepted update did not close the window";
  ASSERT_EQ(prompts.size(), 1u);
  const vl::TipText& offer = prompts[0];
  EXPECT_EQ(offer.title, "更新");
  EXPECT_EQ(offer.line1, "发现新版本，是否立即升级到最新版本?");
  EXPECT_EQ(offer.line2, "a  \nb");
  EXPECT_EQ(offer.okText, "下载更新");
  EXPECT_EQ(offer.cancelText, "取消");
  EXPECT_NE(offer.mode, 1);
  ASSERT_EQ(server.Seen().size(), 1u);
  EXPECT_EQ(server.Seen()[0].versionInformation, "430224001");
  ASSERT_TRUE(WaitFor([&] { return Exists(marker) && !vltest::ReadFile(marker).empty(); }, 20000))
      << "AutoUpdate did not open the download page";
  EXPECT_EQ(vltest::ReadFile(marker), "https://vocalith.example/download\n");
}

// Declining the offer gives the normal start with the update button; the
// update, from the menu or the button, during a conversion goes through the
// close question: Cancel keeps the job and starts nothing, OK stops the job,
// closes the window and only then starts the updater.
TEST_F(StartupTest, UpdateDuringAJobAsksBeforeEndingIt) {
  vltest::FormServer server;
  server.SetReply(UpdateReply("225", "n"));
  SetSetting("UpdateUrl", server.base() + "/info");
  WriteFile(files_.file("a.txt"), "Hello there.\n");
  HoldingJobs::running = false;
  HoldingJobs::stopped = false;

  std::vector<std::pair<QString, QStringList>> started;
  bool startedDuringJob = false, windowStayed = false, jobRan = false, buttonShown = false;
  vlui::QtStartupSteps::Options o = Options({Q(files_.file("a.txt"))});
  o.window.makeJobs = [](const vl::JobEnvironment& env) { return std::make_unique<HoldingJobs>(env); };
  o.window.startProgram = [&](const QString& program, const QStringList& args) {
    started.emplace_back(program, args);
    return true;
  };
  answers = {vl::kTipCancel};  // the start-up's offer
  const int code = RunFirstInstance(std::move(o), [&](vlui::CMainDlg& w) {
    auto* button = w.findChild<QPushButton*>(QStringLiteral("btn_update"));
    // The start-up's offer comes with the check's answer.
    buttonShown = WaitFor([&] { return button && button->isVisible() && !prompts.empty(); }, 60000);
    if (!WaitFor([&] { return w.adapter().rowCount() == 1 && !w.session().Running(); }, 10000)) return;
    w.findChild<QPushButton*>(QStringLiteral("btn_start"))->click();
    jobRan = WaitFor([] { return HoldingJobs::running.load(); }, 5000);

    // The menu's update check: found, accepted, then the job question refused.
    answers = {vl::kTipOk, vl::kTipCancel};
    QTimer::singleShot(100, [] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        menu->actions().front()->trigger();
        menu->close();
      }
    });
    w.findChild<QPushButton*>(QStringLiteral("btn_menu"))->click();
    WaitFor([&] { return prompts.size() >= 3; }, 3000);
    startedDuringJob = !started.empty();
    windowStayed = w.isVisible() && !HoldingJobs::stopped;

    // The update button: accepted, and the job question answered OK.
    answers = {vl::kTipOk, vl::kTipOk};
    button->click();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(buttonShown);
  EXPECT_TRUE(jobRan);
  ASSERT_GE(prompts.size(), 5u);
  EXPECT_EQ(prompts[0].title, "更新");  // the start-up's offer, declined
  EXPECT_EQ(prompts[1].title, "更新");  // the menu's
  EXPECT_EQ(prompts[2].line1, "软件正处于转换状态，");
  EXPECT_EQ(prompts[3].title, "软件更新");
  EXPECT_EQ(prompts[4].line1, "软件正处于转换状态，");
  EXPECT_FALSE(startedDuringJob) << "the updater started while the job was kept";
  EXPECT_TRUE(windowStayed);
  EXPECT_TRUE(HoldingJobs::stopped);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started[0].first.endsWith(QStringLiteral("/AutoUpdate")));
  EXPECT_EQ(started[0].second, (QStringList{QStringLiteral("224"), QStringLiteral("430224001")}));
}

// Notices that come while one is open wait their turn: each opens only
// after the one before has closed, and each says what it is about.
TEST_F(StartupTest, StartNoticesComeOneAfterTheOther) {
  vlui::QtStartupSteps::Options o = Options();
  std::vector<std::string> order;
  o.prompt = [&](const vl::TipText& t) {
    order.push_back("open " + t.line1);
    prompts.push_back(t);
    // As a dialog's own loop does: whatever was posted meanwhile runs now.
    QCoreApplication::processEvents();
    order.push_back("close " + t.line1);
    return int(vl::kTipOk);
  };
  const int code = RunFirstInstance(std::move(o), [&](vlui::CMainDlg&) {
    std::thread component([&] {
      steps->ShowCrashNotice("提示", "the service kept the report");
      steps->ShowCrashNotice("错误", "the upload timed out");
    });
    component.join();
    WaitFor([&] { return order.size() == 4; }, 60000);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"open the service kept the report", "close the service kept the report",
                                              "open the upload timed out", "close the upload timed out"}));
  ASSERT_EQ(prompts.size(), 2u);
  for (const vl::TipText& t : prompts) EXPECT_EQ(t.headline, "崩溃报告");
}

TEST_F(StartupTest, LowDiskAndCrashNoticesUseTheirTexts) {
  vl::CrashReportingOptions crash = vl::DefaultCrashReportingOptions();
  crash.libraryPath = files_.file("libcatchhelper.so");  // missing
  crash.crashFolder = files_.file("crashes/");
  vlui::QtStartupSteps::Options o = Options();
  o.crash = crash;
  bool warned = false;
  const int code = RunFirstInstance(std::move(o), [&](vlui::CMainDlg&) {
    vl::LowDiskCheck check;
    check.warn = true;
    check.place = "/data";
    steps->WarnLowDisk(check);
    warned = true;
  });
  EXPECT_EQ(code, 0) << "a missing crash component costs only crash reporting";
  ASSERT_TRUE(warned);
  ASSERT_GE(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].title, "提示");
  EXPECT_EQ(prompts[0].line1, "无法加载DLL,catchhelper.dll");
  EXPECT_EQ(prompts[0].mode, 1);
  const vl::TipText& low = prompts.back();
  EXPECT_EQ(low.title, "提示");
  EXPECT_EQ(low.line1, vl::LowDiskLine1("/data"));
  EXPECT_EQ(low.line2, vl::LowDiskLine2("/data"));
  EXPECT_EQ(low.okText, "确定");
  EXPECT_EQ(low.cancelText, "取消");
  EXPECT_NE(low.mode, 1);
}

// On a system whose language is not Chinese the start-up's notices, whose
// texts live in startup/ outside Qt, are in English like the window.
TEST_F(StartupTest, StartNoticesAreInEnglishWithTheEnglishTranslation) {
  QTranslator english;
  ASSERT_TRUE(english.load(QStringLiteral(":/i18n/vocalith_en.qm")));
  ASSERT_TRUE(QCoreApplication::installTranslator(&english));
  auto isEnglish = [](const std::string& text) {
    const QString t = Q(text);
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x2e80; });
  };
  const char* texts[] = {vl::kUpdateOfferTitle,   vl::kUpdateOfferLine1, vl::kUpdateOfferAccept,
                         vl::kUpdateOfferDecline, vl::kUpdaterFailedLine1, vl::kLowDiskTitle,
                         vl::kLowDiskOk,          vl::kLowDiskCancel,    vl::kNoticeTitle,
                         vl::kErrorTitle,         vl::kCatchLoadFailed,  vl::kCatchExportMissing,
                         vl::kCatchExportNull};
  for (const char* text : texts) EXPECT_TRUE(isEnglish(vlui::StartText(text))) << text << " -> " << vlui::StartText(text);
  EXPECT_EQ(vlui::StartText("a server's own reply"), "a server's own reply");

  vl::CrashReportingOptions crash = vl::DefaultCrashReportingOptions();
  crash.libraryPath = files_.file("libcatchhelper.so");  // missing
  crash.crashFolder = files_.file("crashes/");
  vlui::QtStartupSteps::Options o = Options();
  o.crash = crash;
  RunFirstInstance(std::move(o), [&](vlui::CMainDlg&) {
    vl::LowDiskCheck check;
    check.warn = true;
    check.place = "/data";
    steps->WarnLowDisk(check);
  });
  QCoreApplication::removeTranslator(&english);
  ASSERT_GE(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].title, "Notice");
  EXPECT_TRUE(isEnglish(prompts[0].line1)) << prompts[0].line1;
  const vl::TipText& low = prompts.back();
  for (const std::string& t : {low.title, low.line1, low.line2, low.okText, low.cancelText})
    EXPECT_TRUE(isEnglish(t)) << t;
  EXPECT_NE(low.line1.find("/data"), std::string::npos) << low.line1;
  EXPECT_NE(low.line2.find("/data"), std::string::npos) << low.line2;
}

}  // namespace
