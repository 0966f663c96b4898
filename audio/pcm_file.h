#pragma once
// Checked, buffered access to raw PCM files.
//
// PcmReader hands out blocks holding only whole frames and carries a frame
// split by a short read into the next block, so no step ever sees half a
// frame or a channel rotated by one. PcmWriter checks every write and the
// final close, and deletes its file unless Commit() succeeded: the output of
// a failed step never stays behind looking like a result.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vl {

class PcmReader {
 public:
  // blockFrames frames of frameBytes bytes each per Read().
  PcmReader(size_t blockFrames, size_t frameBytes);
  ~PcmReader();
  PcmReader(const PcmReader&) = delete;
  PcmReader& operator=(const PcmReader&) = delete;

  bool Open(const std::string& path);
  // Reads the next block; returns the whole frames now in data(), 0 at the
  // end of the file or on a read error (see failed()). A partial frame at
  // the very end of the file is not handed out.
  size_t Read();
  const unsigned char* data() const { return buf_.data(); }
  bool failed() const { return failed_; }
  // Why Open or Read failed, in plain words (names the file).
  std::string FailureReason() const;
  // Bytes taken from the file so far.
  int64_t consumed() const { return consumed_; }

 private:
  FILE* file_ = nullptr;
  std::string path_;
  int error_ = 0;
  size_t frameBytes_;
  std::vector<unsigned char> buf_;
  size_t carry_ = 0;      // bytes of an incomplete frame kept at the buffer's end
  size_t handedOut_ = 0;  // bytes given out by the last Read()
  int64_t consumed_ = 0;
  bool failed_ = false;
  bool eof_ = false;
};

class BackgroundWriter;

class PcmWriter {
 public:
  PcmWriter();
  ~PcmWriter();
  PcmWriter(const PcmWriter&) = delete;
  PcmWriter& operator=(const PcmWriter&) = delete;

  // Creates or truncates the file. The bytes are written on a thread of the
  // writer's own while the caller goes on.
  bool Open(const std::string& path);
  // False once any write has failed; later writes are ignored.
  bool Write(const void* data, size_t bytes);
  // Writes at an absolute offset (used to complete headers).
  bool WriteAt(int64_t offset, const void* data, size_t bytes);
  // Flushes and closes; true when every byte reached the file. Without a
  // successful Commit the file is deleted when the writer goes away.
  bool Commit();
  // Closes and deletes the file now.
  void Discard();
  int64_t written() const { return written_; }
  bool ok() const { return ok_; }
  // Why Open, a write or Commit failed, in plain words (names the folder:
  // "the disk holding /x is full").
  std::string FailureReason() const;

 private:
  int fd_ = -1;
  std::unique_ptr<BackgroundWriter> bg_;
  std::string path_;
  int error_ = 0;  // errno of the first failure
  int64_t written_ = 0;
  bool ok_ = true;
  bool committed_ = false;
};

// Why no intermediate file could be made beside `path` (the full disk or
// the permission by name).
std::string IntermediateProblem(const std::string& path);

}  // namespace vl
