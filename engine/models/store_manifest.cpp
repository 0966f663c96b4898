/*
 * Keeps a model folder's verified-file records as tab-separated text, read leniently and written
 * strictly. An unreadable file gives an empty map and malformed lines are skipped, while a write
 * goes to a synced temporary that replaces the old file in one rename.
 */
#include "engine/models/store_manifest.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/paths.h"

namespace vl {

std::string ManifestPathOf(const std::string& modelFolder) { return JoinPath(modelFolder, ".verified"); }

Manifest ReadManifest(const std::string& modelFolder) {
  Manifest m;
  std::ifstream in(ManifestPathOf(modelFolder));
  std::string line;
  while (in && std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, size, kind, hex;
    if (!std::getline(fields, name, '\t') || !std::getline(fields, size, '\t')) continue;
    // A missing kind or hex leaves that string empty and the entry is still kept.
    std::getline(fields, kind, '\t');
    std::getline(fields, hex, '\t');
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(size.c_str(), &end, 10);
    // A size such as "12x" stops the parse at the x, which drops the line.
    if (name.empty() || !end || *end != '\0') continue;
    m[name] = VerifiedFile{bytes, kind, hex};
  }
  return m;
}

bool WriteManifest(const std::string& modelFolder, const Manifest& manifest, std::string* why) {
  const std::string path = ManifestPathOf(modelFolder);
  // The process id keeps two processes from sharing a temporary.
  const std::string temp = path + ".tmp." + std::to_string(getpid());
  std::string text;
  for (const auto& entry : manifest)
    text += entry.first + "\t" + std::to_string(entry.second.size) + "\t" + entry.second.kind + "\t" +
            entry.second.hex + "\n";
  FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Synced before the rename, so a crash cannot leave the final name on unwritten data.
  ok = f && (std::fflush(f) == 0) && (fsync(fileno(f)) == 0) && ok;
  if (f && std::fclose(f) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  // Built before unlink, which may change errno.
  if (why) *why = "cannot write " + path + ": " + std::strerror(errno);
  unlink(temp.c_str());
  return false;
}

}  // namespace vl
