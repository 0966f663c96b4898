#pragma once
// Small helpers shared by the tests: private temporary folders, files
// written on the spot, and running a tool by argument vector.
#include <string>
#include <vector>

namespace vltest {

// A fresh folder under the system's temp folder, removed with everything in
// it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Runs argv[0] (looked up on PATH) with the arguments, no shell. Returns the
// exit status (or -1 when it could not start); stdout is captured into *out
// when given, stderr goes to the test's own stderr.
int RunTool(const std::vector<std::string>& argv, std::string* out = nullptr);

// True when the tool can be found on PATH; tests that need an outside
// program use it to give a clear failure instead of an odd one.
bool HaveTool(const std::string& name);

// Names of the entries directly in a folder, sorted; empty when unreadable.
std::vector<std::string> FilesIn(const std::string& folder);

// The folder the program's executables are built into.
std::string BinDir();

}  // namespace vltest
