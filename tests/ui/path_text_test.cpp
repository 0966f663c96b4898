// Names from the system to the window's text and back: a dropped file's
// address keeps the bytes of a name that is not UTF-8.
#include <gtest/gtest.h>

#include <QUrl>

#include <string>

#include "ui/drop_target.h"
#include "ui/path_text.h"

namespace {

TEST(DroppedNames, KeepTheirBytes) {
  struct Case {
    const char* url;
    std::string path;  // empty: not a local file
  } cases[] = {
      {"file:///tmp/plain.txt", "/tmp/plain.txt"},
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
      {"file:///tmp/%E4%B8%AD%E6%96%87.txt", "/tmp/中文.txt"},
      {"file:///tmp/caf%E9.txt", "/tmp/caf\xE9.txt"},
      {"file:///tmp/%FF%FE.txt", "/tmp/\xFF\xFE.txt"},
      {"file:///tmp/live%E2%80%AEtxt.exe.txt", "/tmp/live\xE2\x80\xAEtxt.exe.txt"},
      {"https://example.com/a.txt", ""},
  };
  for (const Case& c : cases) {
    const QStringList paths = vlui::CDropTarget::LocalPaths({QUrl::fromEncoded(c.url)});
    if (c.path.empty()) {
      EXPECT_TRUE(paths.isEmpty()) << c.url;
      continue;
    }
    ASSERT_EQ(paths.size(), 1) << c.url;
    EXPECT_EQ(vlui::PathBytes(paths[0]), c.path) << c.url;
  }
}

}  // namespace
