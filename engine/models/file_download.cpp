#include "engine/models/file_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/models/hub_http.h"
#include "support/fd.h"
#include "support/files.h"
#include "support/paths.h"

namespace vl {
namespace {

constexpr uint64_t kFlushStep = uint64_t{8} << 20;

// One GET: where the bytes go and what came back.
struct Fetch {
  int fd = -1;
  uint64_t offset = 0;   // where the reply's first byte belongs
  uint64_t written = 0;  // bytes of this reply written
  uint64_t total = 0;
  bool placed = false;   // the reply's kind was checked before its first byte
  bool refuse = false;   // the reply is no file content (an error page)
  bool overflow = false; // the body ran past the expected size
  int writeErrno = 0;
  uint64_t flushedTo = 0;  // write-back started up to here
  std::vector<ReplyHeaders> replies;
  const DownloadProgressFn* progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

// The start of "bytes 100-199/1000", or -1.
long long RangeStart(const std::string& contentRange) {
  unsigned long long start = 0;
  if (std::sscanf(contentRange.c_str(), "bytes %llu-", &start) != 1) return -1;
  return static_cast<long long>(start);
}

// Decides before the first body byte whether it continues the part file
// (206 from our offset), replaces it (200: the server sent everything), or
// is no content at all.
bool PlaceReply(Fetch* f) {
  f->placed = true;
  const ReplyHeaders* last = f->replies.empty() ? nullptr : &f->replies.back();
  const long status = last ? last->status : 0;
  if (status == 206 && RangeStart(last->Get("content-range")) == static_cast<long long>(f->offset)) return true;
  if (status == 200) {
    if (f->offset == 0) return true;
    f->offset = 0;
    if (ftruncate(f->fd, 0) != 0) {
      f->writeErrno = errno;
      return false;
    }
    return true;
  }
  f->refuse = true;
  return true;
}

size_t WriteToPart(char* data, size_t size, size_t count, void* userdata) {
  auto* f = static_cast<Fetch*>(userdata);
  const size_t bytes = size * count;
  if (!f->placed && !PlaceReply(f)) return 0;
  if (f->refuse) return bytes;  // an error page: read and drop
  if (f->total > 0 && f->offset + f->written + bytes > f->total) {
    // Not one byte past the size the file must have: an endless body would
    // fill the disk.
    f->overflow = true;
    return 0;
  }
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = pwrite(f->fd, data + done, bytes - done, static_cast<off_t>(f->offset + f->written + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      f->writeErrno = n < 0 ? errno : ENOSPC;
      return 0;
    }
    done += static_cast<size_t>(n);
  }
  // Start writing back what came so far, so the fsync before the rename
  // has little left to do (it was a third of the time for the weights).
  const uint64_t end = f->offset + f->written + bytes;
  if (end - f->flushedTo >= kFlushStep) {
    sync_file_range(f->fd, static_cast<off_t>(f->flushedTo), static_cast<off_t>(end - f->flushedTo), SYNC_FILE_RANGE_WRITE);
    f->flushedTo = end;
  }
  f->written += bytes;
  return bytes;
}

int OnProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* f = static_cast<Fetch*>(userdata);
  if (f->cancel && f->cancel->load()) return 1;
  if (f->progress && *f->progress && !f->refuse) (*f->progress)(f->offset + f->written, f->total);
  return 0;
}

std::string ReadSmallFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "";
  char buf[512];
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  return std::string(buf, n);
}

bool WriteSmallFile(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

void RemovePart(const std::string& finalPath) {
  unlink(PartPathOf(finalPath).c_str());
  unlink(PartTagPathOf(finalPath).c_str());
}

DownloadResult Failed(DownloadStatus status, const std::string& reason) {
  DownloadResult r;
  r.status = status;
  r.reason = reason;
  return r;
}

std::string DiskFailure(const std::string& path, int err) {
  if (err == ENOSPC || err == EDQUOT) return "the disk is full: cannot write " + path;
  return "cannot write " + path + ": " + std::strerror(err);
}

// What the part file on disk holds, as a tag "<etag> <size>"; a part of
// another version of the file (the hub changed it) is thrown away.
uint64_t UsablePartBytes(const std::string& finalPath, const std::string& tag, uint64_t total) {
  const int64_t bytes = RegularFileBytes(PartPathOf(finalPath));
  if (bytes < 0) return 0;
  const uint64_t have = static_cast<uint64_t>(bytes);
  const bool sameVersion = !tag.empty() && ReadSmallFile(PartTagPathOf(finalPath)) == tag;
  if (!sameVersion || (total > 0 && have > total)) {
    RemovePart(finalPath);
    return 0;
  }
  return have;
}

// Size and checksum of the finished part; a failure removes it.
DownloadResult Verify(const std::string& finalPath, uint64_t total, const HubChecksum& expected) {
  const std::string part = PartPathOf(finalPath);
  const int64_t bytes = RegularFileBytes(part);
  const uint64_t have = bytes < 0 ? 0 : static_cast<uint64_t>(bytes);
  const std::string name = FileNameOf(finalPath);
  if (total > 0 && have != total) {
    RemovePart(finalPath);
    return Failed(DownloadStatus::kCorrupt, name + ": got " + std::to_string(have) + " bytes where " +
                                                std::to_string(total) + " were expected; the download was removed");
  }
  DownloadResult r;
  r.checked = expected.kind;
  if (expected.kind != ChecksumKind::kNone) {
    std::string why;
    const std::string digest = DigestOfFile(part, expected.kind, &why);
    if (digest.empty()) return Failed(DownloadStatus::kDisk, why);
    if (digest != expected.hex) {
      RemovePart(finalPath);
      return Failed(DownloadStatus::kCorrupt, name + ": checksum mismatch (" + ChecksumKindName(expected.kind) +
                                                  " " + digest + ", expected " + expected.hex +
                                                  "); the download was removed");
    }
    r.checksum = digest;
  }
  r.status = DownloadStatus::kOk;
  r.size = have;
  return r;
}

struct Attempt {
  bool overflow = false;
  CURLcode code = CURLE_OK;
  std::string curlError;
  long status = 0;
  bool refused = false;
  int writeErrno = 0;
  uint64_t gained = 0;
};

Attempt FetchOnce(HubSession& session, const DownloadRequest& req, int fd, uint64_t offset, uint64_t total,
                  long long timeLeftMs, const DownloadProgressFn& progress, const std::atomic<bool>* cancel) {
  Attempt a;
  CURL* h = session.Fresh();
  if (!h) {
    a.code = CURLE_FAILED_INIT;
    return a;
  }
  Fetch f;
  f.fd = fd;
  f.offset = offset;
  f.flushedTo = offset;
  f.total = total;
  f.progress = &progress;
  f.cancel = cancel;
  char error[CURL_ERROR_SIZE] = {0};
  TransferLimits limits{req.connectTimeoutSeconds, req.stallSeconds};
  SetHubTransferOptions(h, req.url, limits);
  const std::string range = std::to_string(offset) + "-";
  if (offset > 0) curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CollectReplyHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &f.replies);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);  // fewer, larger writes for large files
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteToPart);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &f);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &f);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1LL, timeLeftMs)));
  a.code = curl_easy_perform(h);
  a.overflow = f.overflow;
  a.curlError = error;
  a.status = f.replies.empty() ? 0 : f.replies.back().status;
  a.refused = f.refuse || a.status < 200 || a.status >= 300;
  a.writeErrno = f.writeErrno;
  a.gained = f.written;
  return a;
}

}  // namespace

std::string PartPathOf(const std::string& finalPath) { return finalPath + ".part"; }
std::string PartTagPathOf(const std::string& finalPath) { return finalPath + ".part.etag"; }

DownloadResult DownloadFile(const DownloadRequest& req, const DownloadProgressFn& progress,
                            const std::atomic<bool>* cancel, HubSession* session) {
  HubSession own;
  HubSession& link = session ? *session : own;
  // A HEAD first: some mirrors of the hub send the ETag only there, and it
  // tells whether a kept part is of the version the hub has now.
  const TransferLimits limits{req.connectTimeoutSeconds, req.stallSeconds};
  const HubFileInfo info = AskHubFile(req.url, limits, &link);
  if (info.status != DownloadStatus::kOk) return Failed(info.status, info.reason);
  const std::string name = FileNameOf(req.finalPath);
  if (req.expectedSize > 0 && info.size > 0 && info.size != req.expectedSize) {
    return Failed(DownloadStatus::kCorrupt, name + ": the hub announces " + std::to_string(info.size) + " bytes where " +
                                                std::to_string(req.expectedSize) +
                                                " are expected; nothing was fetched");
  }
  const uint64_t total = req.expectedSize > 0 ? req.expectedSize : info.size;
  HubChecksum expected = info.checksum;
  if (!req.expectedSha256.empty()) expected = HubChecksum{ChecksumKind::kSha256, req.expectedSha256};
  if (expected.kind == ChecksumKind::kNone) {
    return Failed(DownloadStatus::kCorrupt,
                  name + ": the hub names no checksum for it, so what it sends cannot be checked; nothing was fetched");
  }
  const std::string tag = info.etag + " " + std::to_string(total);
  const std::string part = PartPathOf(req.finalPath);
  using Clock = std::chrono::steady_clock;
  const uint64_t rate = std::max<uint64_t>(1, req.minBytesPerSecond);
  const long long allowedSeconds = req.graceSeconds + static_cast<long long>(total / rate);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(allowedSeconds);

  const uint64_t resumedFrom = UsablePartBytes(req.finalPath, tag, total);
  if (!WriteSmallFile(PartTagPathOf(req.finalPath), tag))
    return Failed(DownloadStatus::kDisk, DiskFailure(PartTagPathOf(req.finalPath), errno));
  UniqueFd fd(open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (!fd) return Failed(DownloadStatus::kDisk, DiskFailure(part, errno));

  DownloadResult out;
  uint64_t have = resumedFrom;
  const auto tooSlow = [&] {
    return Failed(DownloadStatus::kNetwork,
                  name + ": the download took longer than the " + std::to_string(allowedSeconds) + " s allowed for " +
                      std::to_string(total) + " bytes (at least " + std::to_string(rate) +
                      " bytes a second); the same command goes on where it stopped");
  };
  for (int attempt = 0; attempt < std::max(1, req.attempts); ++attempt) {
    if (total > 0 && have >= total) break;  // a previous run fetched it all
    if (have > 0) ++out.rangeRequests;
    const long long leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (leftMs <= 0) return tooSlow();  // libcurl would take 0 as no limit at all
    const Attempt a = FetchOnce(link, req, fd.get(), have, total, leftMs, progress, cancel);
    if (a.code == CURLE_ABORTED_BY_CALLBACK)
      return Failed(DownloadStatus::kStopped, "stopped; the same command goes on where it stopped");
    if (a.writeErrno != 0) return Failed(DownloadStatus::kDisk, DiskFailure(part, a.writeErrno));
    if (a.overflow) {
      fd.reset();
      RemovePart(req.finalPath);
      return Failed(DownloadStatus::kCorrupt, name + ": the hub sent more than the " + std::to_string(total) +
                                                  " bytes expected; the download was removed");
    }
    // libcurl's timer counts whole milliseconds from its own start, so its
    // time-out can come a hair before the deadline: near it is at it.
    if (a.code == CURLE_OPERATION_TIMEDOUT && deadline - Clock::now() < std::chrono::milliseconds(100)) return tooSlow();
    if (a.code == CURLE_OK && have > 0 && (a.status == 416 || (a.status == 206 && a.refused))) {
      // The part claims more than the hub has, or the hub answered another
      // range than the one asked for: start over.
      if (ftruncate(fd.get(), 0) != 0) return Failed(DownloadStatus::kDisk, DiskFailure(part, errno));
      have = 0;
      continue;
    }
    if (a.code == CURLE_OK && a.refused) {
      return Failed(StatusOfHttpFailure(a.status), DescribeHttpFailure(a.status, req.url));
    }
    const int64_t now = RegularFileBytes(part);
    have = now < 0 ? 0 : static_cast<uint64_t>(now);
    if (a.code == CURLE_OK) break;
    const std::string why = DescribeCurlFailure(a.code, req.url, a.curlError.c_str());
    if (a.gained == 0 || attempt + 1 >= req.attempts)
      return Failed(DownloadStatus::kNetwork, why + "; the same command goes on where it stopped");
  }
  if (fsync(fd.get()) != 0) return Failed(DownloadStatus::kDisk, DiskFailure(part, errno));
  fd.reset();

  // Checked whatever way the bytes came: a part kept from an earlier run
  // is as much in question as a fresh one.
  DownloadResult verified = Verify(req.finalPath, total, expected);
  if (verified.status != DownloadStatus::kOk) return verified;
  if (rename(part.c_str(), req.finalPath.c_str()) != 0)
    return Failed(DownloadStatus::kDisk, DiskFailure(req.finalPath, errno));
  unlink(PartTagPathOf(req.finalPath).c_str());
  verified.resumedFrom = resumedFrom;
  verified.rangeRequests = out.rangeRequests;
  if (progress) progress(verified.size, verified.size);
  return verified;
}

}  // namespace vl
