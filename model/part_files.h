#pragma once
// Outputs in the making. Each output is written to a hidden part file in
// its own output folder and takes its final name only when it is whole, so
// a crash or a kill leaves at most a part file, never a final name with
// half a file behind it. Every part made is recorded, so the next start
// can remove what a killed process left.
#include <mutex>
#include <set>
#include <string>

namespace vl {

class PartFiles {
 public:
  // recordPath: the file listing every part made ("" keeps no record).
  // token: unique to the process (its run folder's name); it is part of
  // every part name, so a record only ever names this process's parts.
  PartFiles(std::string recordPath, std::string token);
  PartFiles(const PartFiles&) = delete;
  PartFiles& operator=(const PartFiles&) = delete;

  // Makes an empty part file beside finalPath ("." + stem + "." + token +
  // ".part" + extension, the extension kept for the writers that go by
  // it). "" with *error when it cannot be made.
  std::string Create(const std::string& finalPath, std::string* error);
  // Gives the finished part the first free name of finalPath's sequence
  // (a, a_convert, a_convert(0), ...); the part is gone afterwards either
  // way. Returns the name, or "" with *error.
  std::string Claim(const std::string& part, const std::string& finalPath, std::string* error);
  // Removes a part that will not be finished.
  void Discard(const std::string& part);
  // Removes every part still in work and refuses new ones and claims (the
  // process is about to end).
  void AbandonAll();

  // Removes the parts a record lists, as left by an ended process with
  // this token; names without the token are never touched.
  static void RemoveRecorded(const std::string& recordPath, const std::string& token);

 private:
  void Record(const std::string& part);

  std::mutex mutex_;
  const std::string recordPath_;
  const std::string token_;
  std::set<std::string> live_;
  bool abandoned_ = false;
  unsigned next_ = 0;
};

// True when the file name is a part file of the given token.
bool IsPartName(const std::string& fileName, const std::string& token);

}  // namespace vl
