// A program start reduced to crash reporting, for crash_report_test:
//   crash_probe LIBRARY CRASHFOLDER MODE [LOGURL [WAIT]]
// loads the component, registers the upload observer, waits as WAIT says
// (a number: that many notices of crash texts of earlier runs being
// uploaded; "stdin": until its standard input ends), then ends as MODE
// says: none (a normal exit), null, abort, throw, secret, fpe, ill, bus,
// overflow (of the main thread's stack), thread-null (in another thread),
// alloc-on-signal-stack (its own signal handler allocates: shows the guard
// below at work).
//
// Every allocation of this process passes the guard below: one made while
// the thread runs on its alternate signal stack (where only the crash
// handler runs) prints "ALLOCATION IN A SIGNAL HANDLER" and exits 97, so a
// handler that is not async-signal-safe fails the crash tests.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "crash/crash_reporting.h"

// A sanitizer's runtime owns the allocator and its interceptors; the guard
// would mix two allocators there, so those builds go without it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VL_PROBE_ALLOCATION_GUARD 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VL_PROBE_ALLOCATION_GUARD 0
#endif
#endif
#ifndef VL_PROBE_ALLOCATION_GUARD
#define VL_PROBE_ALLOCATION_GUARD 1
#endif

#if VL_PROBE_ALLOCATION_GUARD
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

// sigaltstack(2) is async-signal-safe and tells whether this thread is on
// its alternate stack right now.
void RefuseInSignalHandler() {
  stack_t current {};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_ONSTACK) == 0) return;
  static const char kLine[] = "ALLOCATION IN A SIGNAL HANDLER\n";
  const ssize_t written = write(STDOUT_FILENO, kLine, sizeof kLine - 1);
  (void)written;
  _exit(97);
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  RefuseInSignalHandler();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  RefuseInSignalHandler();
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  RefuseInSignalHandler();
  return __libc_realloc(p, size);
}
void free(void* p) {
  if (p) RefuseInSignalHandler();
  __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
  RefuseInSignalHandler();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif  // VL_PROBE_ALLOCATION_GUARD

namespace {

std::atomic<int> g_notices{0};
std::mutex g_print;

// Deep enough to exhaust any stack; the array keeps every frame alive.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == INT32_MAX) return 0;  // never reached: the stack ends first
  return Recurse(depth + 1) + frame[0];
}

// Reading a mapped page past the end of its file raises SIGBUS.
void ReadPastTheFile() {
  char name[] = "/tmp/crash-probe-bus-XXXXXX";
  const int fd = mkstemp(name);
  unlink(name);
  if (fd < 0 || ftruncate(fd, 4096) != 0) return;
  auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
  if (page == MAP_FAILED || ftruncate(fd, 0) != 0) return;
  std::printf("%d\n", page[0]);
}

}  // namespace

// Exported (not static), so the backtrace can name it.
__attribute__((noinline)) void CrashOnPurpose(const std::string& mode) {
  if (mode == "null") *static_cast<volatile int*>(nullptr) = 1;
  if (mode == "abort") abort();
  if (mode == "throw") throw std::runtime_error("probe exception");
  if (mode == "secret") throw std::runtime_error("refused: token=abc123");
  if (mode == "fpe") {
    volatile int seven = 7, zero = 0;
    std::printf("%d\n", seven / zero);
  }
  if (mode == "ill") __builtin_trap();
  if (mode == "bus") ReadPastTheFile();
  if (mode == "overflow") std::printf("%d\n", Recurse(0));
  if (mode == "alloc-on-signal-stack") {
    if (!VL_PROBE_ALLOCATION_GUARD) std::printf("NO ALLOCATION GUARD\n");
    struct sigaction action {};
    action.sa_handler = [](int) {
      void* volatile p = malloc(16);
      free(p);
    };
    action.sa_flags = SA_ONSTACK;
    sigaction(SIGUSR1, &action, nullptr);
    raise(SIGUSR1);
  }
  if (mode == "thread-null") {
    std::thread([] { CrashOnPurpose("null"); }).join();
  }
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: crash_probe LIBRARY CRASHFOLDER MODE [LOGURL [NOTICES|stdin]]\n");
    return 2;
  }
  struct rlimit noCore {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);  // the crash text is the record; no core files from the tests
  vl::CrashReportingOptions options;
  options.libraryPath = argv[1];
  options.crashFolder = argv[2];
  options.version = "430224001 (V 2.2.4)";
  options.upload.logUrl = argc > 4 ? argv[4] : "";
  options.upload.versionInfo = "430224001";
  options.upload.connectTimeoutMs = 3000;
  options.upload.totalTimeoutSeconds = 10;
  const std::string wait = argc > 5 ? argv[5] : "0";
  const int expected = wait == "stdin" ? 0 : std::atoi(wait.c_str());
  {
    vl::CrashReporting reporting(options, [](const std::string& title, const std::string& text) {
      std::lock_guard<std::mutex> lock(g_print);
      std::printf("NOTICE %s|%s\n", title.c_str(), text.c_str());
      std::fflush(stdout);
      ++g_notices;
    });
    std::printf("ACTIVE %d\n", reporting.active() ? 1 : 0);
    std::fflush(stdout);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_notices < expected && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The test ends the wait when what it watches has happened.
    if (wait == "stdin") {
      char byte;
      for (;;) {
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
      }
    }
    CrashOnPurpose(argv[3]);
  }
  return 0;
}
