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
  uint64_t fallbackSize = 0;  // used when the hub reports no size
  // A cut connection is taken up again with a range request this many
  // times in one call, as long as each attempt brought new bytes.
  int attempts = 5;
  long connectTimeoutSeconds = 30;
  long stallSeconds = 60;  // less than one byte a second for this long ends an attempt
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
