/*
 * Ties libzip handles to unique_ptr, so that early returns free them.
 */
#pragma once
// Owners of libzip's archive and entry handles.
#include <zip.h>

#include <memory>

namespace b3p {

struct ZipArchiveCloser {
  // Discarding drops unsaved changes; a writer must call zip_close and then release the pointer.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct ZipSourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileCloser>;
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceFree>;

}  // namespace b3p
