#pragma once
// "<model folder>/.verified": one line per file that passed its checks,
// "<name>\t<size>\t<checksum kind>\t<hex>". It lets a later look tell a
// whole file from one that was cut or changed since, without the network.
#include <cstdint>
#include <map>
#include <string>

namespace vl {

struct VerifiedFile {
  uint64_t size = 0;
  std::string kind;  // ChecksumKindName()
  std::string hex;
};

using Manifest = std::map<std::string, VerifiedFile>;

std::string ManifestPathOf(const std::string& modelFolder);
Manifest ReadManifest(const std::string& modelFolder);
// Written to a temporary name and renamed over the old one.
bool WriteManifest(const std::string& modelFolder, const Manifest& manifest, std::string* why);

}  // namespace vl
