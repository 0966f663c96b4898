#pragma once
// The models the program knows how to fetch: which hub repository holds
// them, which files make one model, and what each is good for. Each file's
// size and SHA-256 are those of the hub's main branch when the list was
// made: a download that differs in either is refused, whatever a mirror
// says about it.
#include <cstdint>
#include <string>
#include <vector>

namespace vl {

struct ModelFileEntry {
  std::string name;   // path inside the repository, also inside the model's folder
  uint64_t size = 0;  // bytes
  std::string path = {};  // path inside the repository when it differs from name
  std::string sha256 = {};  // lower-case hex; empty: the hub's checksum is used
};

struct ModelEntry {
  std::string name;        // what the user types: "whisper-base"
  std::string repository;  // "openai/whisper-base"
  std::string task;        // "speech-to-text"
  std::vector<std::string> languages;  // codes the program offers with it: "en", "zh"
  std::string licence;     // SPDX identifier
  std::vector<ModelFileEntry> files;

  uint64_t TotalBytes() const;
  // The file's path inside the hub repository.
  static const std::string& RepositoryPath(const ModelFileEntry& f) { return f.path.empty() ? f.name : f.path; }
};

const std::vector<ModelEntry>& ModelCatalogue();
// Null when no entry has that name.
const ModelEntry* FindCatalogueEntry(const std::string& name);
// "whisper-tiny, whisper-base, whisper-small"
std::string CatalogueNames();
// The same over another list (a store may be given its own).
const ModelEntry* FindEntryIn(const std::vector<ModelEntry>& catalogue, const std::string& name);
std::string NamesIn(const std::vector<ModelEntry>& catalogue);

}  // namespace vl
