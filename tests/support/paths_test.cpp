/*
 * Exercises the path, file and folder helpers: the text-only ones through tables, the others
 * against real files and folders, usually inside a fresh TempDir. The folder lookups read the
 * environment, so their tests set XDG_DATA_HOME, HOME and the desktop variables through ScopedEnv
 * objects, which must stay alive across the calls they steer. EnsureDataFolders and MakeFolderTree
 * are judged by the mode bits that stat reads back. Failures show in the returned value, such as
 * -1, 0, an empty string or false.
 */
#include "support/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "tests/common/test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// Each unit is 1024 of the one below, shown with two decimals: 1536 / 1024 gives 1.50 KB, while
// 1023 still prints as bytes. A negative size gives empty text, which suits the -1 that
// RegularFileBytes returns for a missing file.
TEST(PathsTest, FormatFileSizeTable) {
  struct Case {
    int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0.00 B"},
      {1, "1.00 B"},
      {1023, "1023.00 B"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {1048576, "1.00 MB"},
      {5368709120LL, "5.00 GB"},
      {2199023255552LL, "2048.00 GB"},  // past the last unit it stays in GB
      {-1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vl::FormatFileSize(c.bytes), c.text) << c.bytes;
}

// The file name is what follows the last '/', the base name drops only its last extension, and the
// folder keeps its closing '/'. In each row folder plus file name gives the path back, even when
// one of them is empty.
TEST(PathsTest, PathPiecesTable) {
  struct Case {
    std::string path, file, base, folder;
  };
  // 251 characters and ".txt" make 255, the usual longest file name on Linux.
  const std::string longName(251, 'n');
  const Case cases[] = {
      {"/a/b/c.txt", "c.txt", "c", "/a/b/"},
      {"/a/b/c.tar.gz", "c.tar.gz", "c.tar", "/a/b/"},
      {"/a/b/noext", "noext", "noext", "/a/b/"},
      {"/a b/'q\"/-x y.mp3", "-x y.mp3", "-x y", "/a b/'q\"/"},
      {"/\xE4\xB8\xAD/\xE6\x96\x87.txt", "\xE6\x96\x87.txt", "\xE6\x96\x87", "/\xE4\xB8\xAD/"},
      {"/d.txt/inner", "inner", "inner", "/d.txt/"},
      {"/a\\b.txt", "a\\b.txt", "a\\b", "/"},  // a backslash is part of a name here
      {"plain.txt", "plain.txt", "plain", ""},
      {"/folder/", "", "", "/folder/"},
      {"/" + longName + ".txt", longName + ".txt", longName, "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vl::FileNameOf(c.path), c.file) << c.path;
    EXPECT_EQ(vl::BaseNameOf(c.path), c.base) << c.path;
    EXPECT_EQ(vl::FolderOf(c.path), c.folder) << c.path;
  }
}

// Folder and name are joined by exactly one '/', except that an empty folder adds none. In the
// refused rows one component of the name is "." or "..", and the empty result is the only sign of
// it, so a caller has to test for empty before using the path.
TEST(PathsTest, JoinPathTable) {
  struct Case {
    std::string folder, name, joined;
  };
  const Case cases[] = {
      {"/out", "a.mp3", "/out/a.mp3"},  // typed without '/': inside, not beside
      {"/out/", "a.mp3", "/out/a.mp3"},
      {"/", "a.mp3", "/a.mp3"},
      {"/out", "/a.mp3", "/out/a.mp3"},  // a leading '/' never escapes the folder
      {"", "a.mp3", "a.mp3"},
      {"/my folder/\xE4\xB8\xAD", "-a b.txt", "/my folder/\xE4\xB8\xAD/-a b.txt"},
      {"/out", "Vocalith/", "/out/Vocalith/"},
      {"/out", "..x", "/out/..x"},  // dots inside a name are a name
      {"/out", "a..", "/out/a.."},
      // A name that leads out of (or stays at) the folder is refused.
      {"/out", "..", ""},
      {"/out", "../x", ""},
      {"/out", "a/../../x", ""},
      {"/out", "/../etc/passwd", ""},
      {"/out", ".", ""},
      {"/out", "./a", ""},
      {"/out", "a/.", ""},
      {"", "..", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vl::JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(PathsTest, FileSizeRemoveAndSameFile) {
  vltest::TempDir dir;
  vltest::WriteFile(dir.file("three.bin"), "abc");
  vltest::WriteFile(dir.file("empty.txt"), "");
  fs::create_directory(dir.file("folder.txt"));
  EXPECT_EQ(vl::RegularFileBytes(dir.file("three.bin")), 3);
  EXPECT_EQ(vl::RegularFileBytes(dir.file("empty.txt")), 0);
  EXPECT_EQ(vl::RegularFileBytes(dir.file("missing")), -1);
  EXPECT_EQ(vl::RegularFileBytes(dir.file("folder.txt")), -1);
  EXPECT_EQ(vl::RegularFileBytes(""), -1);

  fs::create_symlink(dir.file("three.bin"), dir.file("link.bin"));
  EXPECT_TRUE(vl::SameFile(dir.file("link.bin"), dir.file("three.bin")));
  EXPECT_FALSE(vl::SameFile(dir.file("empty.txt"), dir.file("three.bin")));
  EXPECT_FALSE(vl::SameFile(dir.file("missing"), dir.file("missing")));

  vl::RemoveFileQuietly(dir.file("folder.txt"));
  // Run as root, a plain unlink could really remove the device node, so the type of the file has
  // to decide here, not the permissions.
  vl::RemoveFileQuietly("/dev/null");
  vl::RemoveFileQuietly(dir.file("empty.txt"));
  EXPECT_TRUE(fs::is_directory(dir.file("folder.txt")));
  EXPECT_TRUE(fs::exists("/dev/null"));
  EXPECT_FALSE(fs::exists(dir.file("empty.txt")));
}

TEST(PathsTest, SparseFiveGibFileReportsItsTrueSize) {
  vltest::TempDir dir;
  const std::string path = dir.file("big.mp3");
  // 5 GiB is 5368709120, past 32 bits; a size cut to 32 bits would come back as 1073741824, or
  // 1.00 GB.
  const uint64_t size = 5ULL << 30;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Growing the file this way writes no data, so on a file system with sparse files it takes
  // almost no disk space.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  close(fd);
  EXPECT_EQ(vl::RegularFileBytes(path), static_cast<int64_t>(size));
  EXPECT_EQ(vl::FormatFileSize(vl::RegularFileBytes(path)), "5.00 GB");
}

TEST(PathsTest, FreeDiskBytes) {
  vltest::TempDir dir;
  EXPECT_GT(vl::GetFreeDiskBytes(dir.path()), 0u);
  EXPECT_EQ(vl::GetFreeDiskBytes(dir.file("missing/below")), 0u);
  EXPECT_EQ(vl::GetFreeDiskBytes(""), 0u);
}

TEST(PathsTest, DetectTextBomTable) {
  vltest::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    int code;
  };
  // 3 stands for the UTF-8 mark, 2 for UTF-16 in either byte order and 0 for no complete mark. The
  // strings are built from C literals and so end at the first NUL: "utf16be" writes just its two
  // mark bytes, which are enough to decide.
  const Case cases[] = {
      {"utf8-bom", "\xEF\xBB\xBFhi", 3},
      {"utf8-bom-only", "\xEF\xBB\xBF", 3},
      {"utf16le", "\xFF\xFEh\0", 2},
      {"utf16be", "\xFE\xFF\0h", 2},
      {"plain", "hello", 0},
      {"empty", "", 0},
      {"short", "\xEF\xBB", 0},
      {"one-byte", "\xFF", 0},
  };
  for (const auto& c : cases) {
    vltest::WriteFile(dir.file(c.name), c.bytes);
    EXPECT_EQ(vl::DetectTextBom(dir.file(c.name)), c.code) << c.name;
  }
  EXPECT_EQ(vl::DetectTextBom(dir.file("missing")), -1);
}

TEST(PathsTest, DeleteFilesInFolderKeepsSubFoldersAndLinkTargets) {
  vltest::TempDir dir;
  vltest::TempDir outside;
  const std::string temp = dir.file("temp");
  fs::create_directories(temp + "/sub");
  vltest::WriteFile(temp + "/a.pcm", "x");
  vltest::WriteFile(temp + "/b c.txt", "x");
  vltest::WriteFile(temp + "/sub/keep.pcm", "x");
  vltest::WriteFile(outside.file("target.txt"), "keep me");
  // The link is inside the folder but its target is not: deleting must unlink the link itself and
  // never follow it.
  fs::create_symlink(outside.file("target.txt"), temp + "/link.txt");
  // Without the trailing '/' too: the files are inside the folder.
  EXPECT_TRUE(vl::DeleteFilesInFolder(temp));
  EXPECT_FALSE(fs::exists(temp + "/a.pcm"));
  EXPECT_FALSE(fs::exists(temp + "/b c.txt"));
  EXPECT_FALSE(fs::is_symlink(temp + "/link.txt"));
  EXPECT_TRUE(fs::exists(temp + "/sub/keep.pcm"));
  EXPECT_EQ(vltest::ReadFile(outside.file("target.txt")), "keep me");
  EXPECT_FALSE(vl::DeleteFilesInFolder(dir.file("missing/")));
}

TEST(PathsTest, DataFoldersFollowXdgDataHome) {
  vltest::TempDir dir;
  {
    // The trailing '/' is dropped from the base folder and added to the program's folders, so
    // "xdg/" does not lead to a double '/'.
    vltest::ScopedEnv data("XDG_DATA_HOME", dir.path() + "/xdg/");
    EXPECT_EQ(vl::GetLocalAppDataFolder(), dir.path() + "/xdg");
    EXPECT_EQ(vl::GetProgramDataFolder(), dir.path() + "/xdg/Vocalith/");
    EXPECT_EQ(vl::GetTempFolder(), dir.path() + "/xdg/Vocalith/temp/");
  }
  {
    vltest::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    vltest::ScopedEnv home("HOME", dir.path());
    EXPECT_EQ(vl::GetProgramDataFolder(), dir.path() + "/.local/share/Vocalith/");
  }
  {
    // A relative value is ignored rather than resolved against the cwd.
    vltest::ScopedEnv data("XDG_DATA_HOME", "relative/place");
    vltest::ScopedEnv home("HOME", dir.path());
    EXPECT_EQ(vl::GetLocalAppDataFolder(), dir.path() + "/.local/share");
  }
}

TEST(PathsTest, ProgramFolderIsTheExecutablesFolder) {
  std::string folder = vl::GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  // Unlike the data folders, this one comes without a closing '/', so a caller adds its own. The
  // emptiness check above also keeps back() defined.
  EXPECT_NE(folder.back(), '/');
  EXPECT_EQ(fs::canonical(folder), fs::canonical(fs::read_symlink("/proc/self/exe").parent_path()));
}

// Installed, the helpers and the data sit in folders beside bin/; in the
// build tree everything is in one folder. A file by the folder's name is
// not a folder.
TEST(PathsTest, HelperAndDataFoldersFollowTheProgramsPlace) {
  vltest::TempDir dir;
  const std::string installed = dir.path() + "/prefix/bin";
  fs::create_directories(installed);
  fs::create_directories(dir.path() + "/prefix/lib/vocalith");
  fs::create_directories(dir.path() + "/prefix/share/vocalith");
  const std::string build = dir.path() + "/build/bin";
  fs::create_directories(build);
  fs::create_directories(dir.path() + "/build/lib");
  // Testing for mere existence would take this file for the installed helper folder; the build row
  // expects the program's own folder instead.
  vltest::WriteFile(dir.path() + "/build/lib/vocalith", "not a folder");
  struct Case {
    std::string program, helpers, data;
  } cases[] = {
      {installed, installed + "/../lib/vocalith", installed + "/../share/vocalith"},
      {build, build, build},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // The result keeps the "/../" as text, and an empty program folder gives an empty answer
    // rather than a path from the root.
    EXPECT_EQ(vl::HelperFolderFor(c.program), c.helpers);
    EXPECT_EQ(vl::SharedDataFolderFor(c.program), c.data);
  }
  // This test program runs in the build tree.
  EXPECT_EQ(vl::GetHelperFolder(), vl::GetProgramFolder());
  EXPECT_EQ(vl::GetSharedDataFolder(), vl::GetProgramFolder());
}

TEST(PathsTest, EnsureDataFoldersCreatesPrivateTreeAndSettings) {
  vltest::TempDir dir;
  const std::string xdg = dir.path() + "/deep/er/share";
  vltest::ScopedEnv data("XDG_DATA_HOME", xdg);
  std::string why;
  ASSERT_TRUE(vl::EnsureDataFolders(&why)) << why;
  struct stat st {};
  ASSERT_EQ(stat((xdg + "/Vocalith").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((xdg + "/Vocalith/temp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((xdg + "/Vocalith/config.ini").c_str(), &st), 0);
  // The settings file can hold the API and secret keys, so nobody but the owner may read it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(vltest::ReadFile(xdg + "/Vocalith/config.ini").rfind("[App]\n", 0), 0u);

  // A second run keeps the user's edited file.
  vltest::WriteFile(xdg + "/Vocalith/config.ini", "[App]\nAppID=12345678\n");
  ASSERT_TRUE(vl::EnsureDataFolders(&why)) << why;
  EXPECT_EQ(vltest::ReadFile(xdg + "/Vocalith/config.ini"), "[App]\nAppID=12345678\n");
}

// Output folders made for the user follow the umask; only the data
// folders are private.
TEST(PathsTest, OutputFolderTreeFollowsTheUmask) {
  vltest::TempDir dir;
  for (mode_t mask : {022, 077, 002}) {
    // The mask is printed in decimal, so 022, 077 and 002 give out18, out63 and out2, a new tree
    // for each. The expected modes are 0755, 0700 and 0775.
    const std::string top = dir.file("out" + std::to_string(mask));
    const mode_t old = umask(mask);
    std::string why;
    const bool made = vl::MakeFolderTree(top + "/b/c", &why);
    // The umask belongs to the whole process, so it is put back before the ASSERT, which would
    // return from the test and leave it changed.
    umask(old);
    ASSERT_TRUE(made) << why;
    for (const std::string& folder : {top, top + "/b", top + "/b/c"}) {
      struct stat st {};
      ASSERT_EQ(stat(folder.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0777u & ~mask) << folder;
    }
  }
  const mode_t old = umask(022);
  vltest::ScopedEnv data("XDG_DATA_HOME", dir.path() + "/share");
  const bool ensured = vl::EnsureDataFolders();
  umask(old);
  ASSERT_TRUE(ensured);
  struct stat st {};
  ASSERT_EQ(stat((dir.path() + "/share/Vocalith").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the data folder stays private";
}

TEST(PathsTest, EnsureDataFoldersReportsAParentThatIsAFile) {
  vltest::TempDir dir;
  vltest::WriteFile(dir.file("plainfile"), "x");
  vltest::ScopedEnv data("XDG_DATA_HOME", dir.file("plainfile") + "/share");
  std::string why;
  EXPECT_FALSE(vl::EnsureDataFolders(&why));
  EXPECT_NE(why.find("plainfile"), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
}

TEST(PathsTest, EnsureDataFoldersReportsAReadOnlyParent) {
  vltest::TempDir dir;
  vltest::OpenForWalking(dir.path());
  const std::string parent = dir.file("locked");
  fs::create_directory(parent);
  // Reading and entering are allowed, creating is not. Root ignores these bits, which is why the
  // call is run unprivileged.
  chmod(parent.c_str(), 0555);
  vltest::ScopedEnv data("XDG_DATA_HOME", parent);
  auto result = vltest::RunUnprivileged([] {
    std::string why;
    return !vl::EnsureDataFolders(&why) && why.find("Permission denied") != std::string::npos &&
           why.find('\n') == std::string::npos;
  });
  // Write access comes back before the skip below can leave the test, so the folder can be removed
  // afterwards.
  chmod(parent.c_str(), 0700);
  if (result == vltest::UnprivilegedResult::kUnavailable) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(result, vltest::UnprivilegedResult::kPassed);
  EXPECT_FALSE(fs::exists(parent + "/Vocalith"));
}

// Creating with the right modes is not enough: a tree that already exists with 0755 and 0644 has
// to be tightened to 0700 and 0600, with the settings kept byte for byte.
TEST(PathsTest, EnsureDataFoldersMakesAnOpenDataFolderPrivate) {
  vltest::TempDir dir;
  const std::string data = dir.path() + "/share/Vocalith";
  fs::create_directories(data);
  chmod(data.c_str(), 0755);
  vltest::WriteFile(data + "/config.ini", "[App]\nAPIKey=abc\n");
  chmod((data + "/config.ini").c_str(), 0644);
  vltest::ScopedEnv env("XDG_DATA_HOME", dir.path() + "/share");
  ASSERT_TRUE(vl::EnsureDataFolders());
  struct stat st {};
  ASSERT_EQ(stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((data + "/config.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(vltest::ReadFile(data + "/config.ini"), "[App]\nAPIKey=abc\n");
}

// The choices in falling order are the environment, user-dirs.dirs, ~/Desktop and finally the home
// folder. The three variables are set or cleared first, so the tester's own desktop plays no part.
TEST(PathsTest, DesktopFolderChoices) {
  vltest::TempDir dir;
  const std::string home = dir.path();
  vltest::ScopedEnv homeEnv("HOME", home);
  vltest::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  vltest::ScopedEnv desktopEnv("XDG_DESKTOP_DIR", std::nullopt);

  // No user-dirs.dirs: ~/Desktop, created on the way.
  EXPECT_EQ(vl::GetDesktopFolder(), home + "/Desktop");
  EXPECT_TRUE(fs::is_directory(home + "/Desktop"));

  // user-dirs.dirs names another folder, relative to $HOME, with CRLF.
  fs::create_directories(home + "/.config");
  // The closing quote ends the value, so the carriage return after it must not become part of the
  // folder name, and the comment line before it must be passed over.
  vltest::WriteFile(home + "/.config/user-dirs.dirs",
                    "# written by xdg-user-dirs-update\r\nXDG_DESKTOP_DIR=\"$HOME/\xE6\xA1\x8C\xE9\x9D\xA2\"\r\n");
  EXPECT_EQ(vl::GetDesktopFolder(), home + "/\xE6\xA1\x8C\xE9\x9D\xA2");
  EXPECT_TRUE(fs::is_directory(home + "/\xE6\xA1\x8C\xE9\x9D\xA2"));

  // A Desktop that cannot be created (its parent is a file): the home
  // folder, so the output is never lost.
  vltest::WriteFile(home + "/blocker", "x");
  vltest::WriteFile(home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/blocker/Desktop\"\n");
  EXPECT_EQ(vl::GetDesktopFolder(), home);

  // The environment wins over the file.
  vltest::ScopedEnv desktop("XDG_DESKTOP_DIR", home + "/envdesk");
  EXPECT_EQ(vl::GetDesktopFolder(), home + "/envdesk");
}

}  // namespace
