// The start-up order and its early exits, through a script of answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "startup/startup_sequence.h"
#include "startup/startup_steps_base.h"

namespace vl {
namespace {

// The defaults script an ordinary first start that runs to the loop: this is the first instance,
// the disk has room and an updater would start. Rows list the answers by position, so {false,
// false, true, false} changes `first`, and a new field goes at the end or the rows shift meaning.
struct Answers {
  bool newer = false;
  bool accept = false;
  bool updaterStarts = true;
  bool first = true;
  bool lowDisk = false;
};

// Stands in for the real steps: each override appends a short name to `calls`, and the yes-or-no
// ones then return the scripted answer. Comparing the whole vector catches a step that is missing,
// repeated or out of order.
class ScriptedSteps : public IStartupSteps {
 public:
  explicit ScriptedSteps(Answers a) : a_(a) {}
  std::vector<std::string> calls;

  void RegisterCrashReporting() override { calls.push_back("crash"); }
  void PrepareToolkit() override { calls.push_back("toolkit"); }
  void StartUpdateCheck() override { calls.push_back("update check"); }
  bool OfferUpdate() override { return Call("offer", a_.accept); }
  // The reason is written only on failure. It reaches `calls` solely through ShowUpdaterFailed, so
  // the entry "updater failed: no AutoUpdate" proves that the caller passed it on.
  bool StartUpdater(std::string* why) override {
    if (!a_.updaterStarts) *why = "no AutoUpdate";
    return Call("updater", a_.updaterStarts);
  }
  void ShowUpdaterFailed(const std::string& why) override { calls.push_back("updater failed: " + why); }
  bool ClaimSingleInstance() override { return Call("instance", a_.first); }
  void HandOverToRunningInstance() override { calls.push_back("hand over"); }
  void CleanTempFolder() override { calls.push_back("clean"); }
  void CreateMainWindow() override { calls.push_back("window"); }
  // The place set here has to come back in "warn /home", which shows that the result of the check
  // is what WarnLowDisk receives.
  LowDiskCheck CheckDisk() override {
    calls.push_back("disk");
    LowDiskCheck c;
    c.warn = a_.lowDisk;
    c.place = "/home";
    return c;
  }
  void WarnLowDisk(const LowDiskCheck& c) override { calls.push_back("warn " + c.place); }
  int RunMessageLoop() override {
    calls.push_back("loop");
    // Differs from the 0 of an early exit, so the table can tell that the loop's own code becomes
    // the exit code.
    return 7;
  }
  void Shutdown() override { calls.push_back("shutdown"); }
  void EarlyExit() override { calls.push_back("early exit"); }

 private:
  bool Call(const char* name, bool answer) {
    calls.push_back(name);
    return answer;
  }
  Answers a_;
};

TEST(StartupSequenceTest, OrderAndEarlyExitsTable) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    Answers answers;
    V calls;
    int code;
  };
  // The update check only starts, beside the rest, and only in the start
  // that becomes the window: nothing before the window waits for it.
  const Case cases[] = {
      {"first instance", {}, {"crash", "toolkit", "instance", "update check", "clean", "window", "disk", "loop", "shutdown"}, 7},
      // The second launch hands over before touching the temp folder.
      {"second instance", {false, false, true, false}, {"crash", "toolkit", "instance", "hand over", "early exit"}, 0},
      {"low disk",
       {false, false, true, true, true},
       {"crash", "toolkit", "instance", "update check", "clean", "window", "disk", "warn /home", "loop", "shutdown"},
       7},
  };
  for (const Case& c : cases) {
    ScriptedSteps steps(c.answers);
    EXPECT_EQ(RunStartup(steps), c.code) << c.name;
    EXPECT_EQ(steps.calls, c.calls) << c.name;
  }
}

// A newer version reported while the window runs: the offer, the updater,
// and whether the window then closes.
TEST(StartupSequenceTest, AnAnswerOfferedAndTakenTable) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    Answers answers;
    V calls;
    bool closes;
  };
  // The declined row leaves updaterStarts at true, yet the updater must not be asked. In the last
  // row the offer was accepted but nothing started, so the window stays open.
  const Case cases[] = {
      {"declined", {true, false}, {"offer"}, false},
      {"accepted", {true, true}, {"offer", "updater"}, true},
      {"updater cannot start", {true, true, false}, {"offer", "updater", "updater failed: no AutoUpdate"}, false},
  };
  for (const Case& c : cases) {
    ScriptedSteps steps(c.answers);
    EXPECT_EQ(AnswerUpdate(steps), c.closes) << c.name;
    EXPECT_EQ(steps.calls, c.calls) << c.name;
  }
}

// The toolkit-free steps with the toolkit's scripted: a component that
// cannot load costs one notice, and the start goes on to the loop.
class BaseSteps : public StartupStepsBase {
 public:
  explicit BaseSteps(CrashReportingOptions o) : StartupStepsBase(std::move(o)) {}
  std::vector<std::string> calls;

  void PrepareToolkit() override { calls.push_back("toolkit"); }
  bool OfferUpdate() override { return false; }
  void ShowUpdaterFailed(const std::string&) override {}
  bool ClaimSingleInstance() override { return true; }
  void HandOverToRunningInstance() override {}
  void CleanTempFolder() override { calls.push_back("clean"); }
  void CreateMainWindow() override { calls.push_back("window"); }
  void WarnLowDisk(const LowDiskCheck&) override { calls.push_back("warn"); }
  int RunMessageLoop() override {
    // Records whether reporting is active at the moment the loop runs. Asking after RunStartup
    // would be too late, since Shutdown has released it by then.
    calls.push_back(CrashReportingActive() ? "loop, reporting" : "loop, no reporting");
    return 0;
  }
  void Shutdown() override { ReleaseCrashReporting(); }
  void EarlyExit() override { ReleaseCrashReporting(); }

 protected:
  void ShowCrashNotice(const std::string& title, const std::string& text) override {
    // Title and text joined by one blank give the single entry that the missing-component test
    // expects ahead of "toolkit".
    calls.push_back(title + " " + text);
  }
  void UpdateAnswered(const AppInfo&) override { calls.push_back("answered"); }
};

TEST(StartupSequenceTest, AMissingComponentGivesItsNoticeAndTheNormalStart) {
  vltest::TempDir dir;
  CrashReportingOptions o = DefaultCrashReportingOptions();
  // Nothing creates this file in the fresh folder, so loading it must fail on any machine.
  o.libraryPath = dir.file("libcatchhelper.so");
  o.crashFolder = dir.file("crashes/");
  BaseSteps steps(o);
  EXPECT_EQ(RunStartup(steps), 0);
  // This machine's disk decides whether the warning comes; it is checked by the tables above.
  std::vector<std::string> calls = steps.calls;
  calls.erase(std::remove(calls.begin(), calls.end(), "warn"), calls.end());
  // ClaimSingleInstance records nothing in this class, so the list goes from "toolkit" straight to
  // "clean" with no "instance" between them.
  const std::vector<std::string> expected{"提示 无法加载DLL,catchhelper.dll", "toolkit", "clean", "window",
                                          "loop, no reporting"};
  EXPECT_EQ(calls, expected);
}

TEST(StartupSequenceTest, TheProgramsComponentIsLoadedAndRegisteredFirst) {
  vltest::TempDir dir;
  CrashReportingOptions o = DefaultCrashReportingOptions();  // the program folder's library
  o.crashFolder = dir.file("crashes/");
  BaseSteps steps(o);
  EXPECT_EQ(RunStartup(steps), 0);
  ASSERT_FALSE(steps.calls.empty());
  // A successful registration adds no entry, so the toolkit comes first; a failed one would put
  // its notice here.
  EXPECT_EQ(steps.calls.front(), "toolkit") << "a notice came: " << steps.calls.front();
  EXPECT_EQ(steps.calls.back(), "loop, reporting");
}

}  // namespace
}  // namespace vl
