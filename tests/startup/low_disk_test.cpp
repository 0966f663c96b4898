// The low-disk warning's boundary and the free-space query behind it.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cstdint>

#include "tests/common/test_support.h"
#include "startup/low_disk.h"

namespace vl {
namespace {

struct FakeVfs {
  int result = 0;
  uint64_t bavail = 0;
  unsigned long frsize = 0;
  std::string askedFor;
} g_fake;

int FakeStatvfs(const char* path, struct statvfs* out) {
  g_fake.askedFor = path;
  if (g_fake.result != 0) return g_fake.result;
  *out = {};
  out->f_bavail = static_cast<fsblkcnt_t>(g_fake.bavail);
  out->f_bfree = static_cast<fsblkcnt_t>(g_fake.bavail) * 2;  // the reserve is not the user's
  out->f_frsize = g_fake.frsize;
  out->f_bsize = g_fake.frsize * 8;  // f_bsize is not the unit of the counts
  return 0;
}

TEST(LowDiskTest, BoundaryTable) {
  struct Case {
    const char* name;
    int result;
    uint64_t bavail;
    unsigned long frsize;
    uint64_t freeBytes;
    bool warn;
  };
  const Case cases[] = {
      {"one byte under", 0, 2122317823ull, 1, 2122317823ull, true},
      {"at the threshold", 0, 2122317824ull, 1, 2122317824ull, false},
      {"4 KiB blocks just under", 0, 518143, 4096, 518143ull * 4096, true},
      {"4 KiB blocks at", 0, 518144, 4096, 518144ull * 4096, false},
      {"empty", 0, 0, 4096, 0, true},
      {"unreadable counts as 0", -1, 999999999, 4096, 0, true},
      {"plenty", 0, 1ull << 30, 4096, (1ull << 30) * 4096, false},
      {"beyond 64 bits saturates", 0, UINT64_MAX / 2, 4096, UINT64_MAX, false},
  };
  for (const Case& c : cases) {
    g_fake = {c.result, c.bavail, c.frsize, ""};
    const LowDiskCheck check = CheckLowDisk("/some/data/Vocalith/", &FakeStatvfs);
    EXPECT_EQ(g_fake.askedFor, "/some/data/Vocalith/") << c.name;
    EXPECT_EQ(check.freeBytes, c.freeBytes) << c.name;
    EXPECT_EQ(check.warn, c.warn) << c.name;
  }
}

TEST(LowDiskTest, UnitsFollowTheArithmeticWithoutWrapping) {
  EXPECT_EQ(LowDiskUnits(2122317823ull), 1);
  EXPECT_EQ(LowDiskUnits(2122317824ull), 2);
  EXPECT_EQ(LowDiskUnits(0), 0);
  // Doubling in 64 bits would wrap these into small counts, and the low 32
  // bits of the quotient would turn negative: neither may warn.
  EXPECT_FALSE(IsLowOnDisk(1ull << 63));
  EXPECT_FALSE(IsLowOnDisk(UINT64_MAX));
  EXPECT_FALSE(IsLowOnDisk(1ull << 62));
  EXPECT_EQ(LowDiskUnits(UINT64_MAX), INT32_MAX);
}

TEST(LowDiskTest, RealQueryOnTheDataFolderAndTheNoticeNamesItsFileSystem) {
  vltest::TempDir dir;
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(dir.path().c_str(), &vfs), 0);
  const LowDiskCheck check = CheckLowDisk(dir.path() + "/");
  // The free space may move between the two reads; the block size does not.
  EXPECT_EQ(check.freeBytes % vfs.f_frsize, 0u);
  EXPECT_NEAR(static_cast<double>(check.freeBytes), static_cast<double>(vfs.f_bavail) * vfs.f_frsize, 64.0 * (1 << 20));
  EXPECT_EQ(check.warn, IsLowOnDisk(check.freeBytes));
  ASSERT_FALSE(check.place.empty());
  EXPECT_EQ(dir.path().rfind(check.place, 0), 0u) << check.place << " is no mount point above " << dir.path();

  const LowDiskCheck missing = CheckLowDisk(dir.path() + "/no/such/folder");
  EXPECT_EQ(missing.freeBytes, 0u);
  EXPECT_TRUE(missing.warn);
  EXPECT_TRUE(CheckLowDisk("").warn);
  EXPECT_EQ(CheckDataFolderDisk().warn, IsLowOnDisk(CheckDataFolderDisk().freeBytes));

  EXPECT_EQ(LowDiskLine1("/home"), "磁盘( /home )剩余空间过小！");
  EXPECT_EQ(LowDiskLine2("/home"), "请及时清理磁盘( /home )，避免影响程序的正常运行!");
}

}  // namespace
}  // namespace vl
