#pragma once
// One file from the hub into its final place: asked about first (size and
// checksum), fetched into "<final>.part" with HTTP ranges so a cut or killed
// download goes on where it stopped, checked, and only then renamed to its
// final name. A file that fails its size or checksum check is removed.
// The caller keeps other processes away (the model store's lock).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/models/download_status.h"
#include "engine/models/hub_checksum.h"

namespace vl {

class HubSession;  // engine/models/hub_http.h

struct DownloadRequest {
  std::string url;
  std::string finalPath;
  // What the file must be, from the catalogue: a hub that announces another
  // size is refused before any byte, a body that runs past it is cut off,
  // and the finished file must have this SHA-256 (lower-case hex). 0 / ""
  // when not known: the hub's size and checksum are used then, and a hub
  // that names no checksum is refused.
  uint64_t expectedSize = 0;
  std::string expectedSha256;
  // A cut connection is taken up again with a range request this many
  // times in one call, as long as each attempt brought new bytes.
  int attempts = 5;
  long connectTimeoutSeconds = 30;
  long stallSeconds = 60;  // less than one byte a second for this long ends an attempt
  // The whole file, resumes included, must come within graceSeconds plus
  // its size at minBytesPerSecond; a body that trickles for ever would
  // otherwise never end.
  long graceSeconds = 120;
  uint64_t minBytesPerSecond = 32 * 1024;
};

struct DownloadResult {
  DownloadStatus status = DownloadStatus::kNetwork;
  std::string reason;  // plain words; empty on success
  uint64_t size = 0;          // bytes of the finished file
  uint64_t resumedFrom = 0;   // bytes a previous attempt had left in the part file
  int rangeRequests = 0;      // requests that asked for a range (resumes)
  ChecksumKind checked = ChecksumKind::kNone;
  std::string checksum;       // hex digest that was verified
};

// done / total bytes of this file; total 0 when unknown.
using DownloadProgressFn = std::function<void(uint64_t done, uint64_t total)>;

// `session` may be null: the download uses a connection of its own then.
DownloadResult DownloadFile(const DownloadRequest& request, const DownloadProgressFn& progress,
                            const std::atomic<bool>* cancel, HubSession* session = nullptr);

// The names the download uses beside the final one.
std::string PartPathOf(const std::string& finalPath);  // "<final>.part"
std::string PartTagPathOf(const std::string& finalPath);  // "<final>.part.etag": what the part holds

}  // namespace vl
