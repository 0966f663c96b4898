// The Word 97-2003 reader on documents whose streams come from the fuzz
// bytes (see doc_streams.h) inside a well-formed compound file, written
// with libgsf for each input. The table stream is stored under both of its
// names, so the FIB's choice between them always finds one.
#include <glib.h>
#include <gsf/gsf.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/doc_streams.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"
#include "tools/build_3party/doc_reader.h"
#include "tools/build_3party/gsf_handles.h"

namespace {

void SilentLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void AddStream(GsfOutfile* ole, const char* name, const std::string& bytes) {
  b3p::GsfPtr<GsfOutput> child(gsf_outfile_new_child(ole, name, FALSE));
  FUZZ_CHECK(child != nullptr);
  FUZZ_CHECK(gsf_output_write(child.get(), bytes.size(), reinterpret_cast<const guint8*>(bytes.data())));
  FUZZ_CHECK(gsf_output_close(child.get()));
}

void WriteCompoundFile(const std::string& path, const vl_fuzz::DocStreams& streams) {
  b3p::GErrorHolder error;
  b3p::GsfPtr<GsfOutput> file(gsf_output_stdio_new(path.c_str(), error.out()));
  FUZZ_CHECK(file != nullptr);
  b3p::GsfPtr<GsfOutfile> ole(gsf_outfile_msole_new(file.get()));
  FUZZ_CHECK(ole != nullptr);
  AddStream(ole.get(), "WordDocument", streams.wordDocument);
  AddStream(ole.get(), "0Table", streams.table);
  AddStream(ole.get(), "1Table", streams.table);
  // Closing the compound file closes the file under it too.
  FUZZ_CHECK(gsf_output_close(GSF_OUTPUT(ole.get())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (g_log_set_default_handler(SilentLog, nullptr), gsf_init(), true);
  (void)ready;
  vl_fuzz::DocStreams streams;
  if (!vl_fuzz::SplitDocStreams(data, size, streams)) return 0;
  const std::string path = vl_fuzz::PrivateFolder() + "/streams.doc";
  WriteCompoundFile(path, streams);
  std::string text, why;
  if (!b3p::ReadDocText(path, text, why)) FUZZ_CHECK(!why.empty());
  return 0;
}
