// Outputs made as hidden part files and claimed whole: names, no
// overwriting, the record a later start reads, and racing claims.
#include "model/part_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/unique_path.h"
#include "tests/common/test_support.h"

namespace {

using vltest::FilesIn;
using vltest::ReadFile;
using vltest::TempDir;
using vltest::WriteFile;

// Finished outputs and parts live in one folder and the record of parts in another, so a listing
// of the output folder shows only what a user would find there.
class PartFilesTest : public ::testing::Test {
 protected:
  TempDir out, run;
  // This must stay below the folders: members are built in order of declaration, and the record's
  // path is taken from run. The second argument is the tag that marks this process's part names.
  vl::PartFiles parts{run.file("parts"), "Ab12Cd"};
};

TEST_F(PartFilesTest, APartIsHiddenKeepsItsExtensionAndTakesTheFinalNameWhenClaimed) {
  std::string error;
  const std::string part = parts.Create(out.file("song.docx"), &error);
  ASSERT_FALSE(part.empty()) << error;
  // The name is a dot, the stem, the tag, "part" and the real extension. The dot hides it from
  // ordinary listings, and the tag tells one process's parts from another's.
  EXPECT_EQ(part, out.file(".song.Ab12Cd.part.docx"));
  EXPECT_TRUE(vl::IsPartName(".song.Ab12Cd.part.docx", "Ab12Cd"));
  EXPECT_FALSE(vl::IsPartName("song.docx", "Ab12Cd"));
  EXPECT_FALSE(vl::IsPartName(".song.Zz99Zz.part.docx", "Ab12Cd"));
  WriteFile(part, "whole");
  EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{".song.Ab12Cd.part.docx"}) << "no final name yet";

  // The final name is passed again because the part's own name does not settle it; Claim returns
  // the name it really got, which may be a variant.
  const std::string final = parts.Claim(part, out.file("song.docx"), &error);
  EXPECT_EQ(final, out.file("song.docx")) << error;
  EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"song.docx"});
  EXPECT_EQ(ReadFile(final), "whole");
}

TEST_F(PartFilesTest, AClaimNeverOverwritesAndTakesTheNextVariant) {
  WriteFile(out.file("a.mp3"), "earlier");
  WriteFile(out.file("a_convert.mp3"), "earlier too");
  std::string error;
  // Create succeeds although a.mp3 is taken: the clash is settled only at the claim, which passes
  // over a.mp3 and a_convert.mp3 and takes a_convert(0).mp3.
  const std::string part = parts.Create(out.file("a.mp3"), &error);
  WriteFile(part, "new");
  EXPECT_EQ(parts.Claim(part, out.file("a.mp3"), &error), out.file("a_convert(0).mp3")) << error;
  EXPECT_EQ(ReadFile(out.file("a.mp3")), "earlier");
  EXPECT_EQ(ReadFile(out.file("a_convert.mp3")), "earlier too");
  EXPECT_EQ(ReadFile(out.file("a_convert(0).mp3")), "new");
  EXPECT_EQ(FilesIn(out.path()).size(), 3u) << "the part is gone";
}

TEST_F(PartFilesTest, DiscardAndAbandonLeaveNothingAndRefuseLaterWork) {
  std::string error;
  const std::string first = parts.Create(out.file("a.wav"), &error);
  const std::string second = parts.Create(out.file("a.wav"), &error);
  // Both parts have the same stem, tag and extension wish, so the names need something more to
  // differ. If they were equal, discarding the first would delete the second's data as well.
  ASSERT_NE(first, second) << "two parts of one name in one process";
  parts.Discard(first);
  EXPECT_EQ(FilesIn(out.path()).size(), 1u);
  // From here on the object refuses work: a later Create or Claim returns an empty string, even
  // for a part that was made before the call.
  parts.AbandonAll();
  EXPECT_TRUE(FilesIn(out.path()).empty());
  EXPECT_TRUE(parts.Create(out.file("b.wav"), &error).empty());
  EXPECT_TRUE(parts.Claim(second, out.file("a.wav"), &error).empty());
  EXPECT_TRUE(FilesIn(out.path()).empty()) << "nothing claimed after the abandon";
}

TEST_F(PartFilesTest, TheRecordLetsALaterStartRemoveOnlyThisProcesssParts) {
  std::string error;
  const std::string left = parts.Create(out.file("left.mp3"), &error);
  WriteFile(left, "half");
  const std::string claimed = parts.Create(out.file("done.mp3"), &error);
  WriteFile(claimed, "whole");
  // The claimed output must outlive the clean-up below, although its part was made under the same
  // tag as the one left behind.
  ASSERT_FALSE(parts.Claim(claimed, out.file("done.mp3"), &error).empty());
  // Another process's part and a user's hidden file are never touched.
  WriteFile(out.file(".left.Zz99Zz.part.mp3"), "someone else's");
  WriteFile(out.file(".hidden"), "the user's");
  // This stands for a later start: it gets only the record's path and the tag, not the object that
  // made the parts. Of the four files only the unclaimed left.mp3 part is removed.
  vl::PartFiles::RemoveRecorded(run.file("parts"), "Ab12Cd");
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{".hidden", ".left.Zz99Zz.part.mp3", "done.mp3"}));
}

TEST(ClaimUniquePath, RacingClaimsOfOneNameAllGetTheirOwnWholeFile) {
  TempDir out;
  constexpr int kClaims = 24;
  // The vector has its full size before the threads start, so each thread writes only its own
  // element and no lock or growth is involved.
  std::vector<std::string> names(kClaims);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClaims; ++i) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, i] {
      const std::string from = out.file(".tmp" + std::to_string(i));
      WriteFile(from, "content " + std::to_string(i));
      std::string error;
      names[static_cast<size_t>(i)] = vl::ClaimUniquePath(from, out.file("x.txt"), true, &error);
    });
  }
  for (std::thread& t : threads) t.join();
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kClaims));
  // Comparing contents as well as names shows that each claim moved its own file and that none was
  // replaced by a later one.
  for (int i = 0; i < kClaims; ++i) EXPECT_EQ(ReadFile(names[static_cast<size_t>(i)]), "content " + std::to_string(i));
  EXPECT_EQ(FilesIn(out.path()).size(), static_cast<size_t>(kClaims)) << "no source left behind";
}

}  // namespace
