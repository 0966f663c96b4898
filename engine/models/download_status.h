#pragma once
// How a download ended, in a header of its own so the users of the model
// store do not see libcurl through it.

namespace vl {

enum class DownloadStatus {
  kOk,
  kStopped,   // the cancel flag was raised; the part file stays for a resume
  kNotFound,  // HTTP 404
  kRefused,   // other HTTP errors (401, 403, 5xx)
  kNetwork,   // no connection, cut connection that did not recover, timeout
  kCorrupt,   // size or checksum differs from what the hub said; file removed
  kDisk,      // the part file could not be written (full disk, permissions)
};

}  // namespace vl
