// The launcher of the document helper: argument vector, no shell, time
// limit, clean descriptors, and what counts as success.
#include "text/document_helper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tests/common/test_support.h"
#include "tests/text/document_fixtures.h"

namespace {

using std::chrono::milliseconds;

// A stand-in helper: a shell script made executable.
std::string Script(const vltest::TempDir& dir, const std::string& name, const std::string& body) {
  std::string path = dir.file(name);
  vltest::WriteFile(path, "#!/bin/sh\n" + body);
  // Without the execute bit the system would refuse to start the script, and the tests would see a
  // start failure in place of what they are after.
  chmod(path.c_str(), 0755);
  return path;
}

// Gone, or a zombie nobody reaped: either way it no longer runs.
bool ProcessRuns(pid_t pid) {
  // Signal 0 is not delivered; the call only tells whether the process can be reached. A zombie
  // can still be reached, so its state is looked up next.
  if (kill(pid, 0) != 0) return false;
  std::string stat = vltest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The state letter stands two places behind the bracket that closes the program name: in "12
  // (sh) S" the bracket is at 6 and the letter at 8. The last bracket is sought because the name
  // may hold brackets itself.
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// A killed process needs a moment to be torn down, longer on a busy machine.
bool GoneWithinTwoSeconds(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (!ProcessRuns(pid)) return true;
    usleep(10000);
  }
  return false;
}

// Tries for about two seconds. The final line break shows that the number was written completely,
// so half a number is never taken for a process.
pid_t PidFrom(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    std::string text = vltest::ReadFile(path);
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::atol(text.c_str()));
    usleep(10000);
  }
  return -1;
}

TEST(RunDocumentHelper, PathsWithBlanksQuotesAndDollarsPassWhole) {
  vltest::TempDir dir;
  const std::string folder = dir.file("my docs $HOME `x` it's \"q\" ; & 文件夹");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // If a shell ever saw this path, it would run the command in it and create a file called pwned.
  // The end of the test looks for that file in the working folder and in the test's own.
  const std::string txt = folder + "/in $(touch pwned).txt";
  const std::string docx = folder + "/out \"a\" 'b'.docx";
  const std::string back = folder + "/back;echo.txt";
  vltest::WriteFile(txt, "路径里有空格\nspaces in paths\n");
  vltest::WriteFile(docx, "");
  vltest::WriteFile(back, "");
  const std::string helper = vltest::HelperPath();
  ASSERT_TRUE(vl::RunDocumentHelperAt(helper, txt, docx, milliseconds(60000)));
  ASSERT_TRUE(vl::RunDocumentHelperAt(helper, docx, back, milliseconds(60000)));
  EXPECT_EQ(vltest::NormaliseText(vltest::ReadFile(back)), "路径里有空格\nspaces in paths");
  EXPECT_NE(access("pwned", F_OK), 0);
  EXPECT_NE(access((folder + "/pwned").c_str(), F_OK), 0);
}

TEST(RunDocumentHelper, DefaultFindsTheHelperInTheProgramFolder) {
  // The tests are built into the same folder as the helper.
  ASSERT_EQ(vl::DocumentHelperPath(), vltest::HelperPath());
  vltest::TempDir dir;
  const std::string txt = dir.file("a.txt"), doc = dir.file("a.doc"), back = dir.file("b.txt");
  vltest::WriteFile(txt, "默认路径\n");
  vltest::WriteFile(doc, "");
  ASSERT_TRUE(vl::RunDocumentHelper(txt, doc, std::chrono::seconds(120)));
  // Unlike the document above, this output does not exist beforehand, so the launcher must not
  // insist on a reserved file.
  ASSERT_TRUE(vl::RunDocumentHelper(doc, back, std::chrono::seconds(120)));
  EXPECT_EQ(vltest::NormaliseText(vltest::ReadFile(back)), "默认路径");
}

TEST(RunDocumentHelper, ArgumentsArriveExactlyAsGiven) {
  vltest::TempDir dir;
  // printf repeats its format for each argument, so the file gets one line each for the argument
  // count, the script's own path, the input and the output. A path split at a blank would change
  // the count of 2.
  const std::string helper = Script(dir, "args.sh", "printf '%s\\n' \"$#\" \"$0\" \"$1\" \"$2\" > \"$2\"\n");
  const std::string in = dir.file("in 'x' \"y\" $z.doc");
  const std::string out = dir.file("out *.txt");
  vltest::WriteFile(out, "");
  ASSERT_TRUE(vl::RunDocumentHelperAt(helper, in, out, milliseconds(20000)));
  EXPECT_EQ(vltest::ReadFile(out), "2\n" + helper + "\n" + in + "\n" + out + "\n");
}

TEST(RunDocumentHelper, HelperGetsNoStdinAndNoInheritedDescriptors) {
  vltest::TempDir dir;
  int leaked = open(dir.file("leak").c_str(), O_CREAT | O_WRONLY, 0600);  // no O_CLOEXEC
  // Descriptors 0 to 2 are open in the script anyway, so a lower number would prove nothing.
  ASSERT_GE(leaked, 3);
  const std::string helper = Script(
      dir, "fds.sh",
      "{ readlink /proc/$$/fd/0; [ -e /proc/$$/fd/" + std::to_string(leaked) +
          " ] && echo leaked || echo closed; } > \"$2\"\n");
  const std::string out = dir.file("out.txt");
  // The input does not exist. The script never reads it, and the launcher is expected to start it
  // all the same.
  ASSERT_TRUE(vl::RunDocumentHelperAt(helper, "in.doc", out, milliseconds(20000)));
  close(leaked);
  EXPECT_EQ(vltest::ReadFile(out), "/dev/null\nclosed\n");
}

// A script body with the outcome it must lead to. The reason is compared whole and not as a part,
// and it stays empty on success.
struct OutcomeCase {
  const char* name;
  std::string body;
  bool ok;
  const char* why;  // the reason handed back on failure
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class HelperOutcome : public ::testing::TestWithParam<OutcomeCase> {};

// Success needs exit code 0 and a non-empty output; any failure leaves the
// output empty, even when the helper wrote part of it, and says why.
TEST_P(HelperOutcome, OnlyACleanExitWithOutputSucceeds) {
  const OutcomeCase& c = GetParam();
  vltest::TempDir dir;
  const std::string helper = Script(dir, "h.sh", c.body);
  const std::string out = dir.file("out.txt");
  vltest::WriteFile(out, "");
  std::string why;
  EXPECT_EQ(vl::RunDocumentHelperAt(helper, "in.docx", out, milliseconds(20000), &why), c.ok);
  EXPECT_EQ(why, c.why);
  if (!c.ok) {
    EXPECT_EQ(vltest::ReadFile(out), "");
  }
}

// The reason comes from the last line on stderr, without the "build_3party: " in front of it. A
// script that says nothing is described by its exit code or by the signal that ended it, where
// SEGV is 11. An output that was removed counts the same as one left empty.
INSTANTIATE_TEST_SUITE_P(
    Helpers, HelperOutcome,
    ::testing::Values(
        OutcomeCase{"writes_and_exits_0", "echo text > \"$2\"\n", true, ""},
        OutcomeCase{"exits_0_without_output", "exit 0\n", false, "the document helper wrote nothing"},
        OutcomeCase{"writes_then_exits_1", "echo half > \"$2\"; exit 1\n", false,
                    "the document helper failed with exit code 1"},
        OutcomeCase{"says_why", "echo 'build_3party: the document part cannot be read' >&2; exit 1\n", false,
                    "the document part cannot be read"},
        OutcomeCase{"last_line_counts", "echo first >&2; echo 'build_3party: second' >&2; exit 1\n", false,
                    "second"},
        OutcomeCase{"crashes", "echo half > \"$2\"; kill -SEGV $$\n", false,
                    "the document helper ended on signal 11"},
        OutcomeCase{"removes_output", "rm -f \"$2\"\n", false, "the document helper wrote nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

// The real helper's reason reaches the caller.
TEST(RunDocumentHelper, RealHelpersReasonIsHandedBack) {
  vltest::TempDir dir;
  const std::string broken = dir.file("broken.docx");
  // Starts with the signature of a zip archive, so the file looks like a package and fails only
  // when it is opened as one.
  vltest::WriteFile(broken, "PK\x03\x04 but no archive follows");
  const std::string out = dir.file("out.txt");
  std::string why;
  EXPECT_FALSE(vl::RunDocumentHelperAt(vltest::BinDir() + "/build_3party", broken, out, milliseconds(60000), &why));
  EXPECT_FALSE(why.empty());
  // The caller gets the bare reason: neither the program's name nor a line break may be left in
  // it.
  EXPECT_EQ(why.find("build_3party:"), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
}

TEST(RunDocumentHelper, HangingHelperIsKilledWithWhatItStarted) {
  vltest::TempDir dir;
  const std::string pids = dir.file("pids");
  // The script writes part of an output, starts a sleep of its own, notes both process numbers and
  // then waits. Ending only the shell would leave the sleep running, so the launcher has to reach
  // both.
  const std::string helper =
      Script(dir, "hang.sh",
             "echo partial > \"$2\"\nsleep 60 &\necho $! > \"" + pids + ".child\"\necho $$ > \"" + pids +
                 "\"\nwait\n");
  const std::string out = dir.file("out.txt");
  vltest::WriteFile(out, "");
  std::string why;
  EXPECT_FALSE(vl::RunDocumentHelperAt(helper, "in.docx", out, milliseconds(500), &why));
  EXPECT_EQ(why, "the document helper did not finish within 0.5 s and was stopped");
  pid_t shell = PidFrom(pids);
  pid_t child = PidFrom(pids + ".child");
  // PidFrom gives -1 when no number turned up. That must not get as far as kill, where -1 stands
  // for every process the caller may signal.
  ASSERT_GT(shell, 0);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(GoneWithinTwoSeconds(shell));
  EXPECT_TRUE(GoneWithinTwoSeconds(child));
  EXPECT_EQ(vltest::ReadFile(out), "");
}

TEST(RunDocumentHelper, OutputThatIsTheInputIsRefused) {
  vltest::TempDir dir;
  // This script would overwrite the document with "ran", so the unchanged content below also shows
  // that it was never started.
  const std::string helper = Script(dir, "h.sh", "echo ran > \"$2\"\n");
  const std::string in = dir.file("in.docx");
  vltest::WriteFile(in, "the user's document");
  std::string why;
  EXPECT_FALSE(vl::RunDocumentHelperAt(helper, in, in, milliseconds(20000), &why));
  EXPECT_EQ(why, "the output file is the document itself");
  EXPECT_EQ(vltest::ReadFile(in), "the user's document");
}

// The line a user may know goes to stderr, never into stdout (where it
// would break --json), and the caller gets the reason in words.
TEST(RunDocumentHelper, MissingHelperFailsWithADiagnosticLineOnStderr) {
  vltest::TempDir dir;
  const std::string out = dir.file("out.txt");
  vltest::WriteFile(out, "stale");
  const std::string capturedOut = dir.file("stdout.txt");
  const std::string capturedErr = dir.file("stderr.txt");
  // Text still waiting in the buffers belongs to the test run. It has to go out before the
  // descriptors change, or it would land in the captured files.
  std::fflush(stdout);
  std::fflush(stderr);
  // The copies are the only way back to the real stdout and stderr once dup2 has replaced them.
  int savedOut = dup(STDOUT_FILENO);
  int savedErr = dup(STDERR_FILENO);
  int fdOut = open(capturedOut.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  int fdErr = open(capturedErr.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  dup2(fdOut, STDOUT_FILENO);
  dup2(fdErr, STDERR_FILENO);
  close(fdOut);
  close(fdErr);
  std::string why;
  bool ok = vl::RunDocumentHelperAt(dir.file("no-such-helper"), "in.doc", out, milliseconds(5000), &why);
  // Flushed again before the switch back, so that anything the launcher left in a buffer reaches
  // the captured files and not the terminal.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  close(savedOut);
  close(savedErr);
  // The checks wait until the descriptors are restored, because GoogleTest reports failures on
  // stdout and they would vanish into the captured file.
  EXPECT_FALSE(ok);
  EXPECT_EQ(vltest::ReadFile(capturedOut), "");
  EXPECT_EQ(vltest::ReadFile(capturedErr), "CreateProcess failed (" + std::to_string(ENOENT) + ").\n");
  EXPECT_EQ(why, "the document helper " + dir.file("no-such-helper") + " could not be started: " + std::strerror(ENOENT));
  // The output held "stale" before the call, so it is emptied even when no helper ever ran.
  EXPECT_EQ(vltest::ReadFile(out), "");
}

}  // namespace
