// The Word 97-2003 reader on any file: the compound file, the FIB and the
// piece table come from the fuzz bytes.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"
#include "tools/build_3party/doc_reader.h"

namespace {

// The library's warnings about damaged files would flood the log.
void SilentLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (g_log_set_default_handler(SilentLog, nullptr), true);
  (void)quiet;
  const std::string path = vl_fuzz::WriteTempFile("input.doc", data, size);
  std::string text, why;
  if (!b3p::ReadDocText(path, text, why)) FUZZ_CHECK(!why.empty());
  return 0;
}
