#pragma once
// This process's own folder for intermediates: made under the temporary
// folder with mkdtemp, locked (flock on a file inside) for the process's
// life and removed at the end, so the window and any number of
// vocalith-cli runs never touch each other's files. Making one first
// removes the run folders whose lock is free, left by processes that died,
// with the part files they recorded; a held one is never touched.
#include <atomic>
#include <memory>
#include <string>

#include "model/part_files.h"
#include "support/fd.h"

namespace vl {

class RunFolder {
 public:
  // temp: the folder the run folders live in (created when missing). Null
  // with *error when no run folder can be made.
  static std::unique_ptr<RunFolder> Make(const std::string& temp, std::string* error);
  // RemoveNow.
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // Ends with '/'.
  const std::string& path() const { return path_; }
  // The outputs in the making, recorded in this folder.
  PartFiles& parts() { return parts_; }

  // Removes the part files still in work and the folder with everything in
  // it; later part files are refused. Safe to call twice.
  void RemoveNow();

  // Removes every run folder in temp whose lock is free; returns how many.
  static int RemoveAbandoned(const std::string& temp);

 private:
  RunFolder(std::string path, std::string token, UniqueFd lock);

  const std::string path_;
  const std::string token_;
  UniqueFd lock_;
  PartFiles parts_;
  std::atomic<bool> removed_{false};
};

}  // namespace vl
