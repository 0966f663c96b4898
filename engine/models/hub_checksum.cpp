/*
 * Turns an ETag into an expected digest and computes the digest of a file on disk, both as
 * lower-case hex so that a plain string comparison decides. The file goes through an OpenSSL
 * context block by block, so memory use does not grow with its size.
 */
#include "engine/models/hub_checksum.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "support/fd.h"

namespace vl {
namespace {

struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

bool AllHex(const std::string& s) {
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// High half of the byte first: 0xA3 becomes "a3".
std::string Hex(const unsigned char* bytes, unsigned int n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

HubChecksum ChecksumFromEtag(const std::string& etag) {
  std::string v = etag;
  // The weak mark stands outside the quotes, so it has to go first: W/"ab" becomes "ab" in quotes,
  // then ab without them.
  if (v.rfind("W/", 0) == 0) v.erase(0, 2);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  HubChecksum c;
  // An empty value passes this test, but its length matches neither kind below, so it still ends
  // as no checksum.
  if (!AllHex(v)) return c;
  for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (v.size() == 64) c.kind = ChecksumKind::kSha256;
  if (v.size() == 40) c.kind = ChecksumKind::kGitBlobSha1;
  if (c.kind != ChecksumKind::kNone) c.hex = v;
  return c;
}

std::string DigestOfFile(const std::string& path, ChecksumKind kind, std::string* why) {
  // Here *why stays untouched, so a caller rules out kNone before it reads an empty result as a
  // failure.
  if (kind == ChecksumKind::kNone) return "";
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (!fd || fstat(fd.get(), &st) != 0) {
    if (why) *why = "cannot read " + path + ": " + std::strerror(errno);
    return "";
  }
  MdCtx ctx(EVP_MD_CTX_new());
  const EVP_MD* md = kind == ChecksumKind::kSha256 ? EVP_sha256() : EVP_sha1();
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) {
    if (why) *why = "cannot start a checksum";
    return "";
  }
  if (kind == ChecksumKind::kGitBlobSha1) {
    const std::string head = "blob " + std::to_string(static_cast<long long>(st.st_size));
    // For a 5-byte file this hashes the 7 bytes of "blob 5" and its NUL ahead of the content.
    EVP_DigestUpdate(ctx.get(), head.c_str(), head.size() + 1);  // with its NUL
  }
  std::vector<char> block(1 << 20);
  for (;;) {
    const ssize_t n = read(fd.get(), block.data(), block.size());
    // A signal cut the read short before any data came; the same block is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (why) *why = "cannot read " + path + ": " + std::strerror(errno);
      return "";
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), block.data(), static_cast<size_t>(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &len);
  return Hex(digest, len);
}

const char* ChecksumKindName(ChecksumKind kind) {
  switch (kind) {
    case ChecksumKind::kSha256: return "sha256";
    case ChecksumKind::kGitBlobSha1: return "git blob sha1";
    case ChecksumKind::kNone: break;
  }
  return "size only";
}

}  // namespace vl
