#pragma once
// The hub names a file's content by its ETag: for files kept in large-file
// storage (the weights) it is the SHA-256 of the content, sent as
// X-Linked-ETag beside a redirect and as the ETag of the final reply; for
// plain git files it is the git blob id, a SHA-1 over "blob <size>\0" and
// the content. Both are checked here with OpenSSL.
#include <cstdint>
#include <string>

namespace vl {

enum class ChecksumKind { kNone, kSha256, kGitBlobSha1 };

struct HubChecksum {
  ChecksumKind kind = ChecksumKind::kNone;
  std::string hex;  // lower case
};

// From an ETag header value: quotes and a weak "W/" prefix removed; 64 hex
// digits are SHA-256, 40 a git blob id, anything else no checksum.
HubChecksum ChecksumFromEtag(const std::string& etag);

// Hex digest of the file's content in the given kind; empty with *why set
// when the file cannot be read.
std::string DigestOfFile(const std::string& path, ChecksumKind kind, std::string* why);

// "sha256" / "git blob sha1" / "size only"
const char* ChecksumKindName(ChecksumKind kind);

}  // namespace vl
