#pragma once
// The conversion list: every file the user added, in order, behind one lock.
// Callers always get copies and write them back with Update; the lock is held
// only while an item is copied out or written back, never across file I/O,
// a probe or a callback, so a slow probe never freezes the window and a
// progress sink may look the list up from inside its callback.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/file_item.h"
#include "jobs/item_prober.h"
#include "model/progress_handler.h"

namespace vl {

class FileList {
 public:
  // The prober may be null: speech items then fail their probe and text
  // items are listed as unreadable. workFolder is the process's run
  // folder, where the items' intermediates are named ("" = the temporary
  // folder itself).
  explicit FileList(std::unique_ptr<IItemProber> prober = nullptr, std::string workFolder = "");
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // Appends the item for the path unless the path is already listed (as a
  // work path or as a source path). False when nothing was added.
  bool Add(const std::string& path, ConversionMode mode);
  // First item whose workPath equals the path, or -1.
  int IndexOf(const std::string& workPath) const;
  int Count() const;
  // Copies; nothing when no item matches.
  std::optional<FileItem> Get(int index) const;
  std::optional<FileItem> GetByPath(const std::string& workPath) const;
  std::optional<FileItem> GetBySourcePath(const std::string& sourcePath) const;
  std::optional<FileItem> FirstUnprobed() const;
  // Overwrites the first item with the same workPath; false when it is gone.
  bool Update(const FileItem& item);

  // Probes the caller's copy (the list is not locked meanwhile); the caller
  // writes it back with Update, or removes the item when this is false.
  bool Probe(FileItem& item) const;

  // Removes the item and deletes its intermediate files in the work
  // folder (never a file outside it).
  void RemoveAt(int index);
  // Removes the first item with this workPath; deletes no file.
  void RemoveByPath(const std::string& workPath);
  // Removes every item and deletes their intermediates; with no run
  // folder given, the temporary folder is emptied of plain files.
  void Clear();

  // With a folder: every item's outputPath becomes the folder as given.
  // With "": each item's own folder (the source's for .doc/.docx).
  void SetOutputFolder(const std::string& folder);

  void SetProgressSink(IProgressHandler* sink) { sink_.store(sink); }
  IProgressHandler* GetProgressSink() const { return sink_.load(); }

 private:
  // The first item holding a key, by its id, and how many items hold it.
  struct Holder {
    uint64_t id;
    size_t count;
  };
  using KeyIndex = std::unordered_map<std::string, Holder>;
  using Key = std::string FileItem::*;

  // With the lock held by the caller.
  int FindWork(const std::string& workPath) const;
  int RowOf(const KeyIndex& index, const std::string& key) const;
  static void Hold(KeyIndex& index, const std::string& key, uint64_t id);
  void Release(KeyIndex& index, Key key, const FileItem& removed, uint64_t id, size_t row);
  FileItem TakeRow(size_t row);
  void IndexSources();

  void DeleteIntermediates(const FileItem& item) const;

  const std::string workFolder_;
  mutable std::mutex lock_;
  std::vector<FileItem> items_;
  // Each item's id, in list order, so an id's row is a binary search away
  // and a removal shifts no index entry. The work and source paths are
  // indexed by id: a batch of thousands is looked up on every progress
  // report, and a scan of the list each time would cost the square of it.
  std::vector<uint64_t> ids_;
  uint64_t nextId_ = 0;
  KeyIndex byWork_;
  KeyIndex bySource_;
  // Every row before it is probed, so the probe walk does not rescan them.
  mutable size_t unprobedFrom_ = 0;
  std::shared_ptr<IItemProber> prober_;  // copied out under the lock for a probe
  std::atomic<IProgressHandler*> sink_{nullptr};
};

}  // namespace vl
