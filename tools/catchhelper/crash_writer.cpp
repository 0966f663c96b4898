/*
 * Prepares a crash file while the process is healthy and fills it when the process dies.
 * ArmCrashWriter creates and locks the file, stores its descriptor, paths and the version in
 * g_state, and only then installs the handlers. On a fatal signal the first thread to arrive
 * writes the report, renames the file and re-raises the signal with its default action. An
 * uncaught exception leaves a note in g_state and joins the same path through abort(). A normal
 * exit removes the unused file.
 */
#include "tools/catchhelper/crash_writer.h"

#include <cxxabi.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

#include "support/paths.h"
#include "support/write_all.h"

namespace vl {
namespace {

constexpr size_t kPathBytes = 4096;

// Everything the handlers read, filled before they are installed.
struct ArmedState {
  // Negative until armed; WriteCrashText and ArmedFileRemover do nothing while it is.
  int fd = -1;
  char folder[kPathBytes] = {};
  char armedPath[kPathBytes] = {};
  char version[256] = {};
  char exceptionNote[512] = {};  // set by the terminate handler before abort()
};
ArmedState g_state;
// Zero until a crash; then the id of the one thread allowed to write the report.
std::atomic<pid_t> g_crashingThread{0};
alignas(16) char g_altStack[64 * 1024];

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// ---- async-signal-safe text pieces -------------------------------------

size_t Length(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// The result is not checked: after a failed write the remaining pieces are still tried.
void Put(int fd, const char* s) { vl::WriteAll(fd, s, Length(s)); }

// Decimal or hexadecimal digits of v into buf (at least 24 bytes).
const char* Digits(uint64_t v, unsigned base, char* buf) {
  // Digits are filled in from the end, so the result usually starts inside buf, not at its
  // beginning. 23 places are enough for the 20 decimal digits of the largest 64-bit value, and the
  // do loop gives "0" for zero.
  char* p = buf + 23;
  *p = '\0';
  do {
    *--p = "0123456789abcdef"[v % base];
    v /= base;
  } while (v != 0);
  return p;
}

void PutNumber(int fd, uint64_t v, unsigned base = 10) {
  char buf[24];
  Put(fd, Digits(v, base, buf));
}

// Appends s to out (of capacity kPathBytes) at *used.
void Append(char* out, size_t* used, const char* s) {
  while (*s != '\0' && *used + 1 < kPathBytes) out[(*used)++] = *s++;
  // The loop stops at kPathBytes - 1 characters, which leaves room for this terminator; a longer
  // path is cut.
  out[*used] = '\0';
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void WriteCrashText(int sig, const siginfo_t* info) {
  const int fd = g_state.fd;
  if (fd < 0) return;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  Put(fd, "Vocalith crash report\nversion: ");
  Put(fd, g_state.version);
  Put(fd, "\nsignal: ");
  PutNumber(fd, static_cast<uint64_t>(sig));
  Put(fd, " (");
  Put(fd, SignalName(sig));
  const int code = info ? info->si_code : 0;
  Put(fd, ")\ncode: ");
  if (code < 0) Put(fd, "-");
  // Widened before negating, since the lowest int has no positive counterpart. A code of -6 comes
  // out as "-" and then "6".
  PutNumber(fd, static_cast<uint64_t>(code < 0 ? -static_cast<int64_t>(code) : code));
  // Only a signal the kernel raised for a fault carries an address.
  if (code > 0) {
    Put(fd, "\naddress: 0x");
    PutNumber(fd, reinterpret_cast<uintptr_t>(info->si_addr), 16);
  } else {
    Put(fd, "\naddress: none (sent, not a fault)");
  }
  Put(fd, "\npid: ");
  PutNumber(fd, static_cast<uint64_t>(getpid()));
  Put(fd, "\ntime: ");
  PutNumber(fd, static_cast<uint64_t>(now.tv_sec));
  Put(fd, "\n");
  if (g_state.exceptionNote[0] != '\0') {
    Put(fd, "exception: ");
    Put(fd, g_state.exceptionNote);
    Put(fd, "\n");
  }
  Put(fd, "backtrace:\n");
  void* frames[64];
  const int count = backtrace(frames, 64);  // libgcc was loaded when armed
  backtrace_symbols_fd(frames, count, fd);
  Put(fd, "end\n");
  // Flushes the text to disk before the rename announces it as complete.
  fsync(fd);

  // The text takes its final name only once it is complete.
  char finalPath[kPathBytes];
  size_t used = 0;
  char buf[24];
  finalPath[0] = '\0';
  Append(finalPath, &used, g_state.folder);
  Append(finalPath, &used, "crash-");
  // Append copies the digits at once, so buf can be reused for the pid. Time 1000 and pid 42 give
  // "crash-1000-42.txt".
  Append(finalPath, &used, Digits(static_cast<uint64_t>(now.tv_sec), 10, buf));
  Append(finalPath, &used, "-");
  Append(finalPath, &used, Digits(static_cast<uint64_t>(getpid()), 10, buf));
  Append(finalPath, &used, ".txt");
  rename(g_state.armedPath, finalPath);
}

void ReraiseWithDefault(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);  // blocked while the handler runs: delivered as it returns
}

// The exchange succeeds for one thread only. For any other it loads the winner's id into expected,
// which tells a second entry by the same thread from a crash elsewhere.
void OnFatalSignal(int sig, siginfo_t* info, void*) {
  const pid_t me = static_cast<pid_t>(syscall(SYS_gettid));
  pid_t expected = 0;
  if (!g_crashingThread.compare_exchange_strong(expected, me)) {
    if (expected == me) return ReraiseWithDefault(sig);  // a fault while writing: give up the text
    for (;;) {  // another thread is writing; its re-raise ends the process
      struct timespec second {1, 0};
      nanosleep(&second, nullptr);
    }
  }
  alarm(10);  // should writing hang, SIGALRM still ends the process
  WriteCrashText(sig, info);
  ReraiseWithDefault(sig);
}

void OnTerminate() {
  const char* type = nullptr;
  const char* what = nullptr;
  char* demangled = nullptr;
  if (std::type_info* t = abi::__cxa_current_exception_type()) {
    int status = 0;
    demangled = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
    type = demangled ? demangled : t->name();
    // Rethrowing is how the message is reached: the type information alone gives no access to
    // what(). Exceptions not derived from std::exception keep a null message.
    try {
      std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  DescribeException(type, what, g_state.exceptionNote, sizeof g_state.exceptionNote);
  free(demangled);
  // Raises SIGABRT, whose handler writes the report with the note just stored.
  abort();
}

// Matches parts of words in any letter case, so it errs towards withholding: "Bad Token" matches,
// and so does "monkey" through "key".
bool MightHoldSecret(const char* text) {
  std::string lower;
  for (const char* p = text; *p != '\0'; ++p) lower.push_back(static_cast<char>(tolower(static_cast<unsigned char>(*p))));
  for (const char* word : {"key", "token", "tok=", "secret", "password", "passwd", "credential", "authorization"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// The limit counts what out already holds. Line breaks and bytes outside ASCII become '?', which
// keeps the note on one line.
void CopyPrintable(const char* in, std::string& out, size_t most) {
  for (const char* p = in; *p != '\0' && out.size() < most; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
}

bool CopyTo(char* out, size_t size, const std::string& text) {
  // The extra one is the terminator. Text that does not fit is refused whole, never cut, and out
  // keeps its content.
  if (text.size() + 1 > size) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// A normal exit leaves no empty crash file behind.
struct ArmedFileRemover {
  ~ArmedFileRemover() {
    // Once a thread has begun a report the file is left alone, even if another thread is running
    // the exit.
    if (g_state.fd >= 0 && g_crashingThread.load() == 0) unlink(g_state.armedPath);
  }
} g_remover;

}  // namespace

void DescribeException(const char* type, const char* what, char* out, size_t size) {
  // With no room even for a terminator, size - 1 below would wrap around.
  if (size == 0) return;
  std::string text;
  if (!type) {
    text = "std::terminate without an active exception";
  } else {
    text = "uncaught ";
    // "uncaught " takes 9 of the 160 characters, so at most 151 of the type name are kept and room
    // remains for the message.
    CopyPrintable(type, text, 160);
    if (what) {
      text += ": ";
      if (MightHoldSecret(what)) {
        text += "(message withheld)";
      } else {
        CopyPrintable(what, text, size - 1);
      }
    }
  }
  text.resize(std::min(text.size(), size - 1));
  std::memcpy(out, text.c_str(), text.size() + 1);
}

const char* ArmedFilePath() { return g_state.armedPath; }

bool ArmCrashWriter(const std::string& folder, const std::string& version, std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  std::string dir = folder;
  if (dir.empty()) return fail("no crash folder");
  if (dir.back() != '/') dir += '/';
  if (!MakeFolderTree(dir, why)) return false;
  // Made under a name the start-up's scan passes over, locked, then given
  // its armed name: the scan never takes a live run's file for an orphan.
  std::string making = dir + ".arming-" + std::to_string(getpid()) + "-XXXXXX";
  // The descriptor stays open for the life of the process, and the lock with it. O_CLOEXEC keeps a
  // program started from here from holding the lock on.
  const int fd = mkostemp(making.data(), O_CLOEXEC);
  if (fd < 0) return fail("cannot create a crash file in " + dir + ": " + std::strerror(errno));
  // Keeps the pid and the random ending: ".arming-42-Ab3dE9" becomes ".armed-42-Ab3dE9".
  const std::string armed = dir + ".armed-" + making.substr(dir.size() + std::strlen(".arming-"));
  if (flock(fd, LOCK_EX) != 0 || rename(making.c_str(), armed.c_str()) != 0 ||
      !CopyTo(g_state.folder, sizeof g_state.folder, dir) ||
      !CopyTo(g_state.armedPath, sizeof g_state.armedPath, armed)) {
    const int err = errno;
    close(fd);
    unlink(making.c_str());
    return fail("cannot prepare the crash file in " + dir + ": " + std::strerror(err));
  }
  std::string shortVersion;
  CopyPrintable(version.c_str(), shortVersion, sizeof g_state.version - 1);
  CopyTo(g_state.version, sizeof g_state.version, shortVersion);
  // Set after the paths and the version, because a valid descriptor is what marks the state as
  // usable.
  g_state.fd = fd;

  void* warm[2];
  backtrace(warm, 2);  // loads libgcc now, so the handler does not allocate

  // After a stack overflow the normal stack has no room for a handler. The setting holds for the
  // calling thread only.
  stack_t stack {};
  stack.ss_sp = g_altStack;
  stack.ss_size = sizeof g_altStack;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = &OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // Blocks the other fatal signals while the handler runs, so a signal sent to the writing thread
  // does not interrupt the report.
  for (int sig : kFatalSignals) sigaddset(&action.sa_mask, sig);
  for (int sig : kFatalSignals) sigaction(sig, &action, nullptr);
  std::set_terminate(&OnTerminate);
  return true;
}

}  // namespace vl
