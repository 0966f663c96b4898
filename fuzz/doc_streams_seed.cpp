// doc_streams_seed DOC OUT: writes the two streams of a Word 97-2003 file
// in the doc_streams target's input layout (fuzz/make_seeds.sh uses it).
#include <glib.h>
#include <gsf/gsf.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/doc_streams.h"
#include "tools/build_3party/gsf_handles.h"

namespace {

// False when the stream is missing or cannot be read. An empty stream counts as success and skips
// the read. The string is resized first because libgsf fills its buffer directly.
bool ReadChild(GsfInfile* ole, const char* name, std::string& out) {
  b3p::GsfPtr<GsfInput> in(gsf_infile_child_by_name(ole, name));
  if (!in) return false;
  const gsf_off_t size = gsf_input_size(in.get());
  out.resize(static_cast<size_t>(size));
  return size == 0 || gsf_input_read(in.get(), out.size(), reinterpret_cast<guint8*>(&out[0]));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: doc_streams_seed DOC OUT\n");
    return 2;
  }
  // libgsf has to be initialized before its other calls.
  gsf_init();
  b3p::GErrorHolder error;
  b3p::GsfPtr<GsfInput> file(gsf_input_stdio_new(argv[1], error.out()));
  if (!file) return 1;
  b3p::GsfPtr<GsfInfile> ole(gsf_infile_msole_new(file.get(), error.out()));
  if (!ole) return 1;
  vl_fuzz::DocStreams streams;
  if (!ReadChild(ole.get(), "WordDocument", streams.wordDocument)) return 1;
  // 0Table is tried only after 1Table is absent or unreadable; a document with neither ends with
  // exit code 1.
  if (!ReadChild(ole.get(), "1Table", streams.table) && !ReadChild(ole.get(), "0Table", streams.table)) {
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << vl_fuzz::JoinDocStreams(streams);
  // A file that could not be opened also shows up here, since the stream stays in its failed state
  // through the write.
  return out ? 0 : 1;
}
