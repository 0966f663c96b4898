#include "audio/pcm_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vl {

namespace {
constexpr size_t kStdioBuffer = 1 << 20;
}

int64_t RegularFileBytes(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

void RemoveFileQuietly(const std::string& path) {
  // Only regular files: an output given as /dev/null or /dev/full must
  // never take the device with it.
  struct stat st {};
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  unlink(path.c_str());
}

PcmReader::PcmReader(size_t blockFrames, size_t frameBytes)
    : frameBytes_(frameBytes == 0 ? 1 : frameBytes),
      buf_((blockFrames == 0 ? 1 : blockFrames) * (frameBytes == 0 ? 1 : frameBytes)) {}

PcmReader::~PcmReader() {
  if (file_ != nullptr) fclose(file_);
}

bool PcmReader::Open(const std::string& path) {
  if (RegularFileBytes(path) < 0) return false;
  file_ = fopen(path.c_str(), "rbe");
  if (file_ == nullptr) return false;
  setvbuf(file_, nullptr, _IOFBF, kStdioBuffer);
  return true;
}

size_t PcmReader::Read() {
  if (file_ == nullptr || failed_) return 0;
  // Move the incomplete frame left over from the last block to the front.
  if (carry_ > 0 && handedOut_ > 0) memmove(buf_.data(), buf_.data() + handedOut_, carry_);
  handedOut_ = 0;
  size_t have = carry_;
  while (!eof_ && have < buf_.size()) {
    size_t got = fread(buf_.data() + have, 1, buf_.size() - have, file_);
    have += got;
    consumed_ += static_cast<int64_t>(got);
    if (got == 0) {
      if (ferror(file_)) {
        failed_ = true;
        return 0;
      }
      eof_ = true;
    }
  }
  size_t frames = have / frameBytes_;
  handedOut_ = frames * frameBytes_;
  carry_ = have - handedOut_;
  return frames;
}

PcmWriter::~PcmWriter() {
  if (!committed_) Discard();
}

bool PcmWriter::Open(const std::string& path) {
  if (path.empty()) return false;
  file_ = fopen(path.c_str(), "wbe");
  if (file_ == nullptr) {
    ok_ = false;
    return false;
  }
  path_ = path;
  setvbuf(file_, nullptr, _IOFBF, kStdioBuffer);
  return true;
}

bool PcmWriter::Write(const void* data, size_t bytes) {
  if (!ok_ || file_ == nullptr) return false;
  if (bytes == 0) return true;
  if (fwrite(data, 1, bytes, file_) != bytes) {
    ok_ = false;
    return false;
  }
  written_ += static_cast<int64_t>(bytes);
  return true;
}

bool PcmWriter::WriteAt(int64_t offset, const void* data, size_t bytes) {
  if (!ok_ || file_ == nullptr) return false;
  off_t back = ftello(file_);
  if (back < 0 || fseeko(file_, offset, SEEK_SET) != 0 || fwrite(data, 1, bytes, file_) != bytes ||
      fseeko(file_, back, SEEK_SET) != 0) {
    ok_ = false;
    return false;
  }
  return true;
}

bool PcmWriter::Commit() {
  if (file_ == nullptr) return false;
  // A full disk shows up here at the latest: the last buffered bytes are
  // written by fflush and any deferred error is returned by fclose.
  bool flushed = fflush(file_) == 0;
  bool closed = fclose(file_) == 0;
  file_ = nullptr;
  if (!(ok_ && flushed && closed)) {
    ok_ = false;
    RemoveFileQuietly(path_);
    return false;
  }
  committed_ = true;
  return true;
}

void PcmWriter::Discard() {
  if (file_ != nullptr) fclose(file_);
  file_ = nullptr;
  if (!path_.empty() && !committed_) RemoveFileQuietly(path_);
  ok_ = false;
}

}  // namespace vl
