#include "jobs/file_list.h"

#include <unistd.h>

#include <algorithm>

#include "model/output_placement.h"
#include "support/paths.h"
#include "support/files.h"

namespace vl {
namespace {

// Only files the program made itself are deleted with an item: a path
// outside the temporary folder is never touched, whatever the item holds.
void DeleteTempFile(const std::string& path, const std::string& temp) {
  if (path.empty() || temp.empty() || path.compare(0, temp.size(), temp) != 0) return;
  if (path.find("/../", temp.size() - 1) != std::string::npos) return;
  unlink(path.c_str());
}

}  // namespace

void FileList::DeleteIntermediates(const FileItem& item) const {
  std::string temp = workFolder_.empty() ? GetTempFolder() : workFolder_;
  if (!temp.empty() && temp.back() != '/') temp += '/';
  DeleteTempFile(item.decodedPcmPath, temp);
  DeleteTempFile(item.pcmPath, temp);
  DeleteTempFile(item.middlePcmPath, temp);
  DeleteTempFile(item.previewPath, temp);
  if (item.kind == FormatCode::kDoc || item.kind == FormatCode::kDocx) DeleteTempFile(item.workPath, temp);
}

FileList::FileList(std::unique_ptr<IItemProber> prober, std::string workFolder)
    : workFolder_(std::move(workFolder)), prober_(std::move(prober)) {}

int FileList::FindWork(const std::string& workPath) const { return RowOf(byWork_, workPath); }

int FileList::RowOf(const KeyIndex& index, const std::string& key) const {
  auto it = index.find(key);
  if (it == index.end()) return -1;
  return static_cast<int>(std::lower_bound(ids_.begin(), ids_.end(), it->second.id) - ids_.begin());
}

void FileList::Hold(KeyIndex& index, const std::string& key, uint64_t id) {
  auto placed = index.emplace(key, Holder{id, 1});
  if (!placed.second) ++placed.first->second.count;
}

// `removed` was at `row`, which the next item holds now. When another item
// holds the same key, the first of them after the removed one takes over.
void FileList::Release(KeyIndex& index, Key key, const FileItem& removed, uint64_t id, size_t row) {
  auto it = index.find(removed.*key);
  if (it == index.end()) return;
  if (--it->second.count == 0) {
    index.erase(it);
    return;
  }
  if (it->second.id != id) return;
  for (size_t j = row; j < items_.size(); ++j) {
    if (items_[j].*key != removed.*key) continue;
    it->second.id = ids_[j];
    return;
  }
}

FileItem FileList::TakeRow(size_t row) {
  FileItem removed = std::move(items_[row]);
  const uint64_t id = ids_[row];
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(row));
  ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(row));
  Release(byWork_, &FileItem::workPath, removed, id, row);
  Release(bySource_, &FileItem::sourcePath, removed, id, row);
  if (row < unprobedFrom_) --unprobedFrom_;
  return removed;
}

void FileList::IndexSources() {
  bySource_.clear();
  for (size_t i = 0; i < items_.size(); ++i) Hold(bySource_, items_[i].sourcePath, ids_[i]);
}

bool FileList::Add(const std::string& path, ConversionMode mode) {
  // A .doc/.docx item's work path is a temporary file, so its source
  // path is what a second Add of the same document matches.
  auto listed = [&] { return byWork_.count(path) > 0 || bySource_.count(path) > 0; };
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (path.empty() || listed()) return false;
  }
  // Built outside the lock: it stats the file and may reserve a name.
  FileItem item = MakeFileItem(path, mode, workFolder_);
  if (item.workPath.empty()) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!listed()) {
      const uint64_t id = nextId_++;
      Hold(byWork_, item.workPath, id);
      Hold(bySource_, item.sourcePath, id);
      ids_.push_back(id);
      items_.push_back(std::move(item));
      return true;
    }
  }
  // Another thread added the same path meanwhile: drop our reservation.
  DeleteIntermediates(item);
  return false;
}

int FileList::IndexOf(const std::string& workPath) const {
  std::lock_guard<std::mutex> hold(lock_);
  return FindWork(workPath);
}

int FileList::Count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(items_.size());
}

std::optional<FileItem> FileList::Get(int index) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return std::nullopt;
  return items_[static_cast<size_t>(index)];
}

std::optional<FileItem> FileList::GetByPath(const std::string& workPath) const {
  std::lock_guard<std::mutex> hold(lock_);
  int i = FindWork(workPath);
  if (i < 0) return std::nullopt;
  return items_[static_cast<size_t>(i)];
}

std::optional<FileItem> FileList::GetBySourcePath(const std::string& sourcePath) const {
  std::lock_guard<std::mutex> hold(lock_);
  int i = RowOf(bySource_, sourcePath);
  if (i < 0) return std::nullopt;
  return items_[static_cast<size_t>(i)];
}

std::optional<FileItem> FileList::FirstUnprobed() const {
  std::lock_guard<std::mutex> hold(lock_);
  while (unprobedFrom_ < items_.size() && items_[unprobedFrom_].probed) ++unprobedFrom_;
  if (unprobedFrom_ == items_.size()) return std::nullopt;
  return items_[unprobedFrom_];
}

bool FileList::Update(const FileItem& item) {
  std::lock_guard<std::mutex> hold(lock_);
  int i = FindWork(item.workPath);
  if (i < 0 || item.workPath.empty()) return false;
  const size_t row = static_cast<size_t>(i);
  const bool sourceMoved = items_[row].sourcePath != item.sourcePath;
  items_[row] = item;
  if (sourceMoved) IndexSources();
  if (!item.probed && row < unprobedFrom_) unprobedFrom_ = row;
  return true;
}

bool FileList::Probe(FileItem& item) const {
  std::shared_ptr<IItemProber> prober;
  {
    std::lock_guard<std::mutex> hold(lock_);
    prober = prober_;
  }
  item.probed = true;
  // A source that vanished or is a folder named like a file would only
  // give an empty output later; it is refused now, in either mode.
  const int64_t size = RegularFileBytes(item.sourcePath);
  if (size < 0) return false;
  item.fileSize = static_cast<uint64_t>(size);
  if (item.mode == ConversionMode::kSpeechToText) {
    if (!prober || !prober->ProbeAudio(item)) return false;
  } else if (prober) {
    prober->ProbeText(item);
  } else {
    item.textEncoding = TextEncoding::kUnreadable;
    item.charCount = 0;
  }
  item.sizeText = FormatFileSize(static_cast<int64_t>(item.fileSize));
  return true;
}

void FileList::RemoveAt(int index) {
  FileItem removed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return;
    removed = TakeRow(static_cast<size_t>(index));
  }
  DeleteIntermediates(removed);
}

void FileList::RemoveByPath(const std::string& workPath) {
  std::lock_guard<std::mutex> hold(lock_);
  int i = FindWork(workPath);
  if (i >= 0) TakeRow(static_cast<size_t>(i));
}

void FileList::Clear() {
  std::vector<FileItem> removed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    removed.swap(items_);
    ids_.clear();
    byWork_.clear();
    bySource_.clear();
    unprobedFrom_ = 0;
  }
  for (const FileItem& item : removed) DeleteIntermediates(item);
  // Without a run folder of its own the list is alone in the temporary
  // folder (tests of single jobs).
  if (!workFolder_.empty()) return;
  const std::string temp = GetTempFolder();
  if (!temp.empty()) DeleteFilesInFolder(temp);
}

void FileList::SetOutputFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(lock_);
  for (FileItem& it : items_) it.outputPath = folder.empty() ? SourceFolderOf(it) : folder;
}

}  // namespace vl
