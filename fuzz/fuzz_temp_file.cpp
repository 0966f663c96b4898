/*
 * Keeps one temporary folder per process and writes input files into it. The first PrivateFolder
 * call creates the folder, and WriteTempFile goes through that call too. The static object's
 * destructor removes it at normal exit; abort runs no destructors. System call failures end in
 * Die, which reads errno and so must directly follow the failed call.
 */
#include "fuzz/fuzz_temp_file.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vl_fuzz {
namespace {

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "fuzz temp folder: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

class Folder {
 public:
  Folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vl-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so path_ is set only afterwards.
    if (!mkdtemp(pattern.data())) Die("mkdtemp");
    path_ = pattern;
  }
  // FTW_DEPTH visits the contents before the folder, as remove needs an empty directory; FTW_PHYS
  // keeps the walk from following symbolic links.
  ~Folder() { nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& PrivateFolder() {
  static Folder folder;
  return folder.path();
}

std::string WriteTempFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = PrivateFolder() + "/" + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Die("open");
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop resumes at done. With size 0 it leaves an
  // empty file.
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Die("write");
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) Die("close");
  return path;
}

}  // namespace vl_fuzz
