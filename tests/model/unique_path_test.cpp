/*
 * Checks that a wished-for path becomes a name nobody else holds, and that it is reserved by
 * creating an empty file there. When the name is taken, the search tries "_convert", then
 * "_convert(0)", "_convert(1)" and so on, up to a limit, and an empty string means that no name
 * was obtained. Existing files must keep their contents throughout. The later tests put the same
 * promise under pressure from two threads and from two processes, where checking first and
 * creating afterwards would let both take one name.
 */
#include "model/unique_path.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// Each case gets a fresh folder holding just the listed entries. The lowest free number wins, so a
// gap at (0) is filled even when (1) exists. Without the suffix the numbers follow the stem
// directly, as in a(0).wav.
TEST(UniquePathTest, VariantSequenceTable) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;  // files made before the call
    std::string request;
    bool useSuffix;
    std::string expected;
  };
  // "_convert.txt" takes 12 bytes, so the variant of this longest name keeps 255 - 12 = 243
  // letters of the stem.
  const std::string longStem(251, 'L');  // 251 + ".txt" = 255 bytes
  const Case cases[] = {
      {"free name", {}, "a.mp3", true, "a.mp3"},
      {"taken once", {"a.mp3"}, "a.mp3", true, "a_convert.mp3"},
      {"taken twice", {"a.mp3", "a_convert.mp3"}, "a.mp3", true, "a_convert(0).mp3"},
      {"gap is reused", {"a.mp3", "a_convert.mp3", "a_convert(1).mp3"}, "a.mp3", true, "a_convert(0).mp3"},
      {"numbers go on", {"a.mp3", "a_convert.mp3", "a_convert(0).mp3"}, "a.mp3", true, "a_convert(1).mp3"},
      {"without suffix", {"a.wav"}, "a.wav", false, "a(0).wav"},
      {"without suffix twice", {"a.wav", "a(0).wav"}, "a.wav", false, "a(1).wav"},
      {"folder in the way", {"x.txt/"}, "x.txt", true, "x_convert.txt"},
      {"no extension", {"README"}, "README", true, "README_convert"},
      {"last dot only", {"a.b.txt"}, "a.b.txt", true, "a.b_convert.txt"},
      {"blanks and quotes", {"my 'q\" f.mp3"}, "my 'q\" f.mp3", true, "my 'q\" f_convert.mp3"},
      {"leading dash", {"-rf.txt"}, "-rf.txt", true, "-rf_convert.txt"},
      {"cjk", {"\xE4\xB8\xAD.txt"}, "\xE4\xB8\xAD.txt", true, "\xE4\xB8\xAD_convert.txt"},
      // 255-byte name: the variant is shortened to fit instead of failing.
      {"longest name", {longStem + ".txt"}, longStem + ".txt", true, std::string(243, 'L') + "_convert.txt"},
  };
  for (const auto& c : cases) {
    vltest::TempDir dir;
    for (const auto& e : c.existing) {
      // A trailing '/' in the table asks for a folder instead of a file. A folder blocks a name
      // just as a file does.
      if (e.back() == '/') {
        fs::create_directory(dir.file(e.substr(0, e.size() - 1)));
      } else {
        vltest::WriteFile(dir.file(e), "keep");
      }
    }
    std::string got = vl::MakeUniquePath(dir.file(c.request), c.useSuffix);
    EXPECT_EQ(got, dir.file(c.expected)) << c.name;
    EXPECT_TRUE(fs::is_regular_file(got)) << c.name;
    // The returned file exists but is empty: it holds the name until the caller writes the real
    // output.
    EXPECT_EQ(fs::file_size(got), 0u) << c.name;
    for (const auto& e : c.existing) {
      if (e.back() == '/') continue;
      EXPECT_EQ(vltest::ReadFile(dir.file(e)), "keep") << c.name << ": " << e;
    }
  }
}

TEST(UniquePathTest, RepeatedCallsNeverRepeatANameNorOverwrite) {
  vltest::TempDir dir;
  vltest::WriteFile(dir.file("a.mp3"), "original");
  std::vector<std::string> got;
  // Nothing is written between the calls; the empty file left by each one is enough to push the
  // next to a new number.
  for (int i = 0; i < 5; ++i) got.push_back(vl::MakeUniquePath(dir.file("a.mp3")));
  EXPECT_EQ(got, (std::vector<std::string>{dir.file("a_convert.mp3"), dir.file("a_convert(0).mp3"),
                                          dir.file("a_convert(1).mp3"), dir.file("a_convert(2).mp3"),
                                          dir.file("a_convert(3).mp3")}));
  EXPECT_EQ(vltest::ReadFile(dir.file("a.mp3")), "original");
}

TEST(UniquePathTest, DanglingLinkIsTakenNotFollowed) {
  vltest::TempDir dir;
  vltest::TempDir elsewhere;
  // The link's target does not exist, so a check that follows links would call the name free, and
  // creating the file would then make victim.txt in the other folder. The link itself must count
  // as taken.
  fs::create_symlink(elsewhere.file("victim.txt"), dir.file("a.txt"));
  EXPECT_EQ(vl::MakeUniquePath(dir.file("a.txt")), dir.file("a_convert.txt"));
  EXPECT_FALSE(fs::exists(elsewhere.file("victim.txt")));
}

// Four requests that cannot succeed: a folder that is missing, a file used as a folder, no path at
// all, and a folder without a file name. The missing folder must not be created along the way.
TEST(UniquePathTest, FailuresGiveAnEmptyResult) {
  vltest::TempDir dir;
  vltest::WriteFile(dir.file("file"), "x");
  EXPECT_EQ(vl::MakeUniquePath(dir.file("missing-folder/a.mp3")), "");
  EXPECT_EQ(vl::MakeUniquePath(dir.file("file/a.mp3")), "");
  EXPECT_EQ(vl::MakeUniquePath(""), "");
  EXPECT_EQ(vl::MakeUniquePath(dir.path() + "/"), "");
  EXPECT_FALSE(fs::exists(dir.file("missing-folder")));
}

TEST(UniquePathTest, ReadOnlyFolderGivesAnEmptyResult) {
  vltest::TempDir dir;
  vltest::OpenForWalking(dir.path());
  const std::string folder = dir.file("ro");
  fs::create_directory(folder);
  chmod(folder.c_str(), 0555);
  // Root may write to a folder regardless of its mode bits, so the call has to run without root's
  // rights for 0555 to have any effect.
  auto result = vltest::RunUnprivileged([&] { return vl::MakeUniquePath(folder + "/a.mp3").empty(); });
  // Write access is restored before the possible skip below, so that every way out leaves a folder
  // that can be removed.
  chmod(folder.c_str(), 0700);
  if (result == vltest::UnprivilegedResult::kUnavailable) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(result, vltest::UnprivilegedResult::kPassed);
  EXPECT_FALSE(fs::exists(folder + "/a.mp3"));
}

TEST(UniquePathTest, BoundReachedFailsInsteadOfOverwriting) {
  vltest::TempDir dir;
  // Every variant the search may try is taken.
  vltest::WriteFile(dir.file("b.txt"), "keep");
  vltest::WriteFile(dir.file("b_convert.txt"), "keep");
  int made = 0;
  // Numbers 0 to 9999 are all occupied, which together with the plain and the "_convert" name uses
  // up the search. A file that cannot be opened ends the loop, and the count then fails the test
  // before the real check.
  for (int n = 0; n < 10000; ++n) {
    std::string path = dir.file("b_convert(" + std::to_string(n) + ").txt");
    FILE* f = fopen(path.c_str(), "w");
    if (!f) break;
    fclose(f);
    ++made;
  }
  ASSERT_EQ(made, 10000);
  EXPECT_EQ(vl::MakeUniquePath(dir.file("b.txt")), "");
  EXPECT_EQ(vltest::ReadFile(dir.file("b.txt")), "keep");
}

TEST(UniquePathTest, TwoThreadsRacingNeverShareAName) {
  vltest::TempDir dir;
  constexpr int kPerThread = 1000;
  std::vector<std::string> a, b;
  a.reserve(kPerThread);
  b.reserve(kPerThread);
  // Each thread fills its own vector, so the folder is the only thing the two compete for.
  auto run = [&](std::vector<std::string>* out) {
    for (int i = 0; i < kPerThread; ++i) out->push_back(vl::MakeUniquePath(dir.file("race.mp3")));
  };
  std::thread t1(run, &a);
  std::thread t2(run, &b);
  t1.join();
  t2.join();
  std::set<std::string> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  // A failed call returns an empty string, so its presence in the set would mean that a thread got
  // no name.
  EXPECT_EQ(all.count(""), 0u);
  EXPECT_EQ(all.size(), 2u * kPerThread);
  // The number of files is compared too: 2000 distinct names and 2000 files mean that each
  // returned name was really created and that no stray file remains.
  size_t files = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
  EXPECT_EQ(files, 2u * kPerThread);
}

TEST(UniquePathTest, TwoProcessesRacingNeverShareAName) {
  vltest::TempDir dir;
  constexpr int kPerProcess = 300;
  int fds[2][2];
  pid_t pids[2];
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(pipe(fds[p]), 0);
    // Separate processes share no memory, so a lock inside the program could not keep them apart;
    // only creating the file in one step on disk can. Each child reports its names through its own
    // pipe.
    pids[p] = fork();
    ASSERT_GE(pids[p], 0);
    if (pids[p] == 0) {
      close(fds[p][0]);
      for (int i = 0; i < kPerProcess; ++i) {
        std::string name = vl::MakeUniquePath(dir.file("proc.txt")) + "\n";
        // A failed or partial write ends the child with status 2, which the parent sees below,
        // instead of passing on a damaged list.
        if (write(fds[p][1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) _exit(2);
      }
      // The child leaves by _exit, so it runs neither destructors nor the rest of the test; the
      // scratch folder stays in place for the parent and the other child.
      _exit(0);
    }
    // The parent must give up its copy of the write end, or its read loop would never see the end
    // of the data. Doing so before the next fork also keeps the second child from inheriting it.
    close(fds[p][1]);
  }
  std::vector<std::string> names;
  for (int p = 0; p < 2; ++p) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[p][0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fds[p][0]);
    int status = 0;
    // Waiting comes after the pipe has been drained: a child blocked on a full pipe could not
    // exit, and the parent would wait forever.
    ASSERT_EQ(waitpid(pids[p], &status, 0), pids[p]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Splits at line ends. A failed call would show up as an empty line, hence an empty name,
    // which the check on the set below catches.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      names.push_back(text.substr(start, end - start));
    }
  }
  ASSERT_EQ(names.size(), 2u * kPerProcess);
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.count(""), 0u);
  EXPECT_EQ(unique.size(), names.size());
}

TEST(UniquePathTest, FitFileNameKeepsCharactersWhole) {
  // 84 three-byte characters = 252 bytes; with "_convert.txt" the stem
  // must shrink, and only at a character boundary.
  std::string stem;
  for (int i = 0; i < 84; ++i) stem += "\xE4\xB8\xAD";
  // The tail takes 12 bytes, which leaves 243 for the stem, or 81 whole characters of three bytes;
  // the last three of the 84 are dropped.
  std::string fitted = vl::FitFileName(stem, "_convert.txt");
  EXPECT_LE(fitted.size(), 255u);
  EXPECT_EQ(fitted.size(), 81u * 3 + 12);
  EXPECT_EQ(vl::FitFileName("short", ".txt"), "short.txt");
}

}  // namespace
