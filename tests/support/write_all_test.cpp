// The one write loop: a write larger than a pipe holds arrives whole (the
// kernel takes it in pieces), a write at an offset leaves the descriptor's
// own offset alone, and a failure keeps its errno.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "support/fd.h"
#include "support/write_all.h"
#include "tests/common/test_support.h"

namespace {

TEST(WriteAll, MoreThanAPipeHoldsArrivesWhole) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  vl::UniqueFd reader(ends[0]), writer(ends[1]);
  std::string text(1 << 20, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  std::string got;
  std::thread drain([&] {
    char buf[4096];
    for (ssize_t n; (n = read(reader.get(), buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  });
  EXPECT_TRUE(vl::WriteAll(writer.get(), text));
  writer.reset();
  drain.join();
  EXPECT_EQ(got, text);
}

TEST(WriteAll, AtAnOffsetAndFailuresKeepTheirErrno) {
  vltest::TempDir dir;
  const std::string path = dir.file("f");
  vl::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd);
  ASSERT_TRUE(vl::WriteAll(fd.get(), std::string("0123456789")));
  ASSERT_TRUE(vl::WriteAllAt(fd.get(), "ab", 2, 3));
  EXPECT_EQ(lseek(fd.get(), 0, SEEK_CUR), 10) << "the descriptor's offset moved";
  EXPECT_EQ(vltest::ReadFile(path), "012ab56789");

  vl::UniqueFd readOnly(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  errno = 0;
  EXPECT_FALSE(vl::WriteAll(readOnly.get(), std::string("x")));
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(vl::WriteAll(readOnly.get(), std::string()));  // nothing to write is no failure
}

}  // namespace
