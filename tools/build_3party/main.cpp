// build_3party IN OUT: converts a Word document (.doc, .docx) to UTF-8 text,
// or a text file to a Word document, the direction following from the
// extensions. Exit 0 on success; otherwise one line on stderr, exit 1 (2 for
// a wrong command line), and the output file left empty.
#include <glib.h>
#include <gsf/gsf-utils.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "tools/build_3party/convert.h"
#include "tools/build_3party/text_output.h"
#include "support/files.h"

namespace {

// Library warnings about damaged files would add lines to stderr; the one
// reason we print says enough.
void SilentLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// GCC names the sanitizers with macros, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VL_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VL_SHADOW_MEMORY 1
#endif
#endif

// Caps the address space so that no input, however crafted, can make the
// helper take the machine's memory. An address-sanitizer build reserves
// terabytes of shadow address space up front and cannot run under any cap.
void LimitMemory() {
#ifndef VL_SHADOW_MEMORY
  const rlim_t kLimit = 3ull * 1024 * 1024 * 1024;
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) != 0) return;
  if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur <= kLimit) return;
  rl.rlim_cur = kLimit;
  setrlimit(RLIMIT_AS, &rl);
#endif
}

int Fail(const std::string& output, const std::string& why) {
  b3p::EmptyOutput(output);
  std::fprintf(stderr, "build_3party: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: build_3party INPUT OUTPUT\n");
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  // Emptying the "output" after a failure would destroy the input.
  if (vl::SameFile(input, output)) {
    std::fprintf(stderr, "build_3party: the input and the output are the same file\n");
    return 1;
  }
  LimitMemory();
  g_log_set_default_handler(SilentLog, nullptr);
  gsf_init();
  std::string why;
  bool ok = false;
  try {
    ok = b3p::Convert(input, output, why);
  } catch (const std::bad_alloc&) {
    why = "the document needs more memory than allowed";
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!ok) return Fail(output, why.empty() ? "conversion failed" : why);
  return 0;
}
