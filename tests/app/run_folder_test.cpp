// Each process's run folder: private, locked for its life, removed at the
// end; a start removes the folders (and recorded part files) of processes
// that died, and never one that is held.
#include "app/run_folder.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/common/test_support.h"

namespace {

using vltest::FilesIn;
using vltest::TempDir;
using vltest::WriteFile;

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An flock lock belongs to the open file description, so this fresh open competes even with a lock
// held by the same process. LOCK_NB makes a held lock fail at once instead of blocking the test. A
// missing lock file counts as not held, and close drops the lock if the probe did get it.
bool LockIsHeld(const std::string& folder) {
  const int fd = open((folder + "lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

// The inner scope ends the run folder's life, so the checks after it see what the destructor left;
// path is copied out because the object is gone by then.
TEST(RunFolder, PrivateLockedAndGoneAtTheEnd) {
  TempDir temp;
  std::string error;
  std::string path;
  {
    std::unique_ptr<vl::RunFolder> run = vl::RunFolder::Make(temp.path(), &error);
    ASSERT_TRUE(run) << error;
    path = run->path();
    EXPECT_EQ(path.rfind(temp.path() + "/run-", 0), 0u) << path;
    EXPECT_EQ(path.back(), '/');
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(LockIsHeld(path));
    // A file left inside shows that removal copes with a folder that is not empty.
    WriteFile(path + "segment0.mp3", "x");
  }
  EXPECT_FALSE(IsFolder(path));
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

TEST(RunFolder, AStartRemovesOnlyFoldersWhoseOwnerDied) {
  TempDir temp, out;
  std::string error;
  std::unique_ptr<vl::RunFolder> held = vl::RunFolder::Make(temp.path(), &error);
  ASSERT_TRUE(held) << error;
  WriteFile(held->path() + "mine.pcm", "in use");

  // A process that dies (no destructors run) with an output half written.
  const pid_t child = fork();
  // The child leaves through _exit on both paths, so neither the destructors of its copies of held
  // and the temporary folders nor the test runner's own exit code run in it. Status 2 tells the
  // parent that Make failed.
  if (child == 0) {
    std::string why;
    std::unique_ptr<vl::RunFolder> run = vl::RunFolder::Make(temp.path(), &why);
    if (!run) _exit(2);
    const std::string part = run->parts().Create(out.file("song.mp3"), &why);
    WriteFile(part, "half an mp3");
    WriteFile(run->path() + "song_pcm.pcm", "pcm");
    run.release();  // as a kill would leave it
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // One folder is held by this process, the other was left by the child.
  ASSERT_EQ(FilesIn(temp.path()).size(), 2u);
  ASSERT_EQ(FilesIn(out.path()).size(), 1u) << "the dead process's part file";
  // A folder still being set up has no lock file yet; other folders are
  // not run folders at all.
  std::filesystem::create_directory(temp.file("run-setup"));
  std::filesystem::create_directory(temp.file("keep"));
  WriteFile(out.file("song.mp3"), "an earlier output");

  std::unique_ptr<vl::RunFolder> next = vl::RunFolder::Make(temp.path(), &error);
  ASSERT_TRUE(next) << error;
  // path() ends in a slash while FilesIn gives bare names: the + 1 skips the separator after the
  // temporary path, and the size() - 1 below drops the trailing slash.
  const std::string heldName = held->path().substr(temp.path().size() + 1);
  const std::string nextName = next->path().substr(temp.path().size() + 1);
  std::vector<std::string> expected = {"keep", "run-setup", heldName.substr(0, heldName.size() - 1),
                                       nextName.substr(0, nextName.size() - 1)};
  // The run folders' names are not known beforehand, so their places in the list are settled by
  // sorting.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(temp.path()), expected);
  EXPECT_EQ(FilesIn(held->path()), (std::vector<std::string>{"lock", "mine.pcm"})) << "a held folder is untouched";
  EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"song.mp3"}) << "the part went, the output stayed";
  EXPECT_EQ(vltest::ReadFile(out.file("song.mp3")), "an earlier output");
}

// Cleans up while the object is still alive. Afterwards Create must return an empty path, and both
// the second RemoveNow and the destructor meet a folder that is already gone.
TEST(RunFolder, RemoveNowTakesThePartsInWorkAndRefusesNewOnes) {
  TempDir temp, out;
  std::string error;
  std::unique_ptr<vl::RunFolder> run = vl::RunFolder::Make(temp.path(), &error);
  ASSERT_TRUE(run) << error;
  const std::string part = run->parts().Create(out.file("a.wav"), &error);
  ASSERT_FALSE(part.empty()) << error;
  run->RemoveNow();
  EXPECT_TRUE(FilesIn(out.path()).empty());
  EXPECT_TRUE(FilesIn(temp.path()).empty());
  EXPECT_TRUE(run->parts().Create(out.file("b.wav"), &error).empty());
  run->RemoveNow();  // again, harmless
}

}  // namespace
