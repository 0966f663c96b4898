// The checked PCM reader and writer every audio step goes through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "audio/pcm_file.h"
#include "support/files.h"
#include "tests/common/test_support.h"

namespace {

using vltest::TempDir;

// Sends known bytes through the PCM reader and writer and compares whole files. The i / 7 term
// keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is 36, so a block
// lost or written twice shows up. The reader is drained until Read returns 0. The writer tests use
// inner scopes, because what its destructor does to an uncommitted file is part of what they
// check.
std::string Pattern(size_t bytes) {
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return s;
}

TEST(AudioPcmReader, WholeFramesOnlyAndNothingLost) {
  TempDir dir;
  const size_t frameBytes = 6;  // three 16-bit channels
  // 15004 bytes are 2500 frames and a 4-byte rest, 5 bytes are less than one frame, and the last
  // case reads 7 frames one by one.
  struct {
    size_t fileBytes;
    size_t blockFrames;
  } cases[] = {{6 * 2500 + 4, 1000}, {6 * 1000, 1000}, {5, 10}, {0, 10}, {6 * 7, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileBytes);
    std::string data = Pattern(c.fileBytes);
    vltest::WriteFile(dir.file("in.pcm"), data);
    vl::PcmReader reader(c.blockFrames, frameBytes);
    ASSERT_TRUE(reader.Open(dir.file("in.pcm")));
    std::string got;
    // The bound ends the loop if the reader never returns 0, so the test fails instead of hanging.
    for (int guard = 0; guard < 100000; ++guard) {
      size_t frames = reader.Read();
      if (frames == 0) break;
      EXPECT_LE(frames, c.blockFrames);
      got.append(reinterpret_cast<const char*>(reader.data()), frames * frameBytes);
    }
    // Read returns 0 both at the end and on a reader that never opened, so failed() has to tell
    // them apart.
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(got, data.substr(0, data.size() / frameBytes * frameBytes));
    // The dropped rest still counts as consumed: 15004 here, although only 15000 bytes were handed
    // out.
    EXPECT_EQ(reader.consumed(), static_cast<int64_t>(c.fileBytes));
  }
  vl::PcmReader missing(10, 2);
  EXPECT_FALSE(missing.Open(dir.file("nope.pcm")));
  EXPECT_FALSE(missing.Open(dir.path()));
  EXPECT_EQ(missing.Read(), 0u);
}

TEST(AudioPcmWriter, ManyBuffersInOddPiecesWithAHeaderPatch) {
  TempDir dir;
  const std::string path = dir.file("out.pcm");
  const std::string data = Pattern(9 * 1024 * 1024 + 333);
  std::string expect = data;
  {
    vl::PcmWriter w;
    ASSERT_TRUE(w.Open(path));
    size_t at = 0, step = 1;
    while (at < data.size()) {
      size_t n = std::min(step, data.size() - at);
      ASSERT_TRUE(w.Write(data.data() + at, n));
      at += n;
      // Piece sizes run 1, 4, 13, 40 and so on, then restart at 17 once past 3 MiB, mixing tiny
      // and very large writes.
      step = step * 3 + 1;
      if (step > 3 * 1024 * 1024) step = 17;
    }
    // Patching must neither move the append position nor add to written(): "tail" still lands at
    // the end, and only its 4 bytes are added to the count.
    ASSERT_TRUE(w.WriteAt(100, "HEAD", 4));
    expect.replace(100, 4, "HEAD");
    ASSERT_TRUE(w.Write("tail", 4));
    expect += "tail";
    EXPECT_EQ(w.written(), static_cast<int64_t>(expect.size()));
    ASSERT_TRUE(w.Commit());
  }
  EXPECT_EQ(vltest::ReadFile(path), expect);
}

TEST(AudioPcmWriter, UncommittedOrFailedOutputIsDeleted) {
  TempDir dir;
  {
    vl::PcmWriter w;
    ASSERT_TRUE(w.Open(dir.file("dropped.pcm")));
    ASSERT_TRUE(w.Write("abc", 3));
  }
  // The writer went out of scope without Commit, so its destructor must have removed the file.
  EXPECT_EQ(vl::RegularFileBytes(dir.file("dropped.pcm")), -1);
  {
    vl::PcmWriter w;
    ASSERT_TRUE(w.Open(dir.file("discarded.pcm")));
    w.Discard();
    EXPECT_FALSE(w.Write("x", 1));
    EXPECT_FALSE(w.Commit());
  }
  EXPECT_EQ(vl::RegularFileBytes(dir.file("discarded.pcm")), -1);
  vl::PcmWriter nowhere;
  EXPECT_FALSE(nowhere.Open(dir.file("no/folder/x.pcm")));
  EXPECT_FALSE(nowhere.Write("x", 1));
  if (access("/dev/full", W_OK) == 0) {
    vl::PcmWriter full;
    ASSERT_TRUE(full.Open("/dev/full"));
    const std::string block = Pattern(3 * 1024 * 1024);
    // The result is ignored because a full device may show up here or only when buffered data is
    // flushed; Commit has to report it either way.
    full.Write(block.data(), block.size());
    EXPECT_FALSE(full.Commit());
  }
}

}  // namespace
