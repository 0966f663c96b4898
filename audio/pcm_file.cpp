/*
 * Moves raw PCM between files and memory and keeps failures as errno values, which are put into
 * words only when asked for. The reader fills one fixed buffer through stdio and moves any tail
 * that makes no whole frame to the front on the next call. The writer hands appended bytes to a
 * background thread working on the same descriptor, so a positioned write and the commit first
 * drain that thread. Open has to succeed before reads or writes do anything.
 */
#include "audio/pcm_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "audio/background_writer.h"
#include "support/file_error.h"
#include "support/files.h"
#include "support/write_all.h"

namespace vl {

namespace {
constexpr size_t kStdioBuffer = 1 << 20;
}

// A zero for either size becomes 1, so Read never divides by zero and the buffer holds at least
// one frame.
PcmReader::PcmReader(size_t blockFrames, size_t frameBytes)
    : frameBytes_(frameBytes == 0 ? 1 : frameBytes),
      buf_((blockFrames == 0 ? 1 : blockFrames) * (frameBytes == 0 ? 1 : frameBytes)) {}

PcmReader::~PcmReader() {
  if (file_ != nullptr) fclose(file_);
}

bool PcmReader::Open(const std::string& path) {
  path_ = path;
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    error_ = path.empty() ? ENOENT : errno;
    return false;
  }
  // Linux lets a directory be opened for reading and fails only at the first read, so it is turned
  // down here. Pipes and devices get the same EISDIR.
  if (!S_ISREG(st.st_mode)) {
    error_ = EISDIR;
    return false;
  }
  file_ = fopen(path.c_str(), "rbe");
  if (file_ == nullptr) {
    error_ = errno;
    return false;
  }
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
        error_ = errno;
        failed_ = true;
        return 0;
      }
      eof_ = true;
    }
  }
  // The buffer is a whole number of frames and the loop stops only when it is full or the file
  // ends, so a remainder appears only at the end. With 4-byte frames, a last block of 10 bytes
  // gives 2 frames and leaves 2 bytes in carry_.
  size_t frames = have / frameBytes_;
  handedOut_ = frames * frameBytes_;
  carry_ = have - handedOut_;
  return frames;
}

std::string PcmReader::FailureReason() const { return DescribeFileError(error_, path_, FileAction::kRead); }

std::string IntermediateProblem(const std::string& path) {
  const std::string why = FolderWriteProblem(FolderForMessage(path));
  return why.empty() ? "no temporary file could be made beside " + path : why;
}

PcmWriter::PcmWriter() = default;

std::string PcmWriter::FailureReason() const { return DescribeFileError(error_, path_, FileAction::kWrite); }

PcmWriter::~PcmWriter() {
  if (!committed_) Discard();
}

bool PcmWriter::Open(const std::string& path) {
  path_ = path;
  if (path.empty()) {
    error_ = ENOENT;
    ok_ = false;
    return false;
  }
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = errno;
    ok_ = false;
    return false;
  }
  bg_ = std::make_unique<BackgroundWriter>(fd_);
  return true;
}

bool PcmWriter::Write(const void* data, size_t bytes) {
  if (!ok_ || !bg_) return false;
  if (bytes == 0) return true;
  if (!bg_->Append(data, bytes)) {
    error_ = bg_->error();
    ok_ = false;
    return false;
  }
  written_ += static_cast<int64_t>(bytes);
  return true;
}

// Waits for the queued appends, so they cannot overlap with this write. The bytes are not added to
// written().
bool PcmWriter::WriteAt(int64_t offset, const void* data, size_t bytes) {
  if (!ok_ || !bg_) return false;
  if (!bg_->Drain()) {
    error_ = bg_->error();
    ok_ = false;
    return false;
  }
  if (WriteAllAt(fd_, data, bytes, static_cast<uint64_t>(offset))) return true;
  error_ = errno;
  ok_ = false;
  return false;
}

bool PcmWriter::Commit() {
  if (!bg_) return false;
  // A full disk shows up here at the latest: the last bytes are written by
  // the drain and a deferred error is returned by close.
  bool drained = bg_->Drain();
  if (!drained && error_ == 0) error_ = bg_->error();
  // The background writer works on fd_, so it has to be gone before the descriptor is closed.
  bg_.reset();
  bool closed = close(fd_) == 0;
  if (!closed && error_ == 0) error_ = errno;
  fd_ = -1;
  // ok_ counts too: a write that failed earlier makes the commit fail even if drain and close went
  // well.
  if (!(ok_ && drained && closed)) {
    ok_ = false;
    RemoveFileQuietly(path_);
    return false;
  }
  committed_ = true;
  return true;
}

// After a successful Commit the file stays, because committed_ is checked before it is removed.
void PcmWriter::Discard() {
  bg_.reset();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!path_.empty() && !committed_) RemoveFileQuietly(path_);
  ok_ = false;
}

}  // namespace vl
