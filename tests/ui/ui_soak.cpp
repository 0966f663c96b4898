// Soak of the window (run by scripts/soak.sh, not by ctest: it takes
// minutes): N short texts dropped into the list on a private Xvfb display,
// converted to MP3 with the local engine in one start. Prints the program's
// resident memory and open descriptors once 50 rows are done and at the end,
// and what is left in its run folder. VL_SOAK_ITEMS sets N (default 200).
#include <QDropEvent>
#include <QMimeData>
#include <QTextEdit>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/ui/ui_fixture.h"

namespace {

const auto* kX = ::testing::AddGlobalTestEnvironment(new vltest::QtAppEnvironment(true));

long RssKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

long OpenFds() {
  long n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++n;
  return n;
}

int DoneRows(vltest::WindowFixture& f) {
  int done = 0;
  auto& a = f.window->adapter();
  for (int i = 0; i < a.rowCount(); ++i) done += a.Row(i).progress >= 1.0 ? 1 : 0;
  return done;
}

TEST(UiSoak, ManyTextsInOneStart) {
  const char* env = std::getenv("VL_SOAK_ITEMS");
  const int count = env && *env ? std::atoi(env) : 200;
  vltest::TempDir dir;
  QList<QUrl> urls;
  for (int i = 0; i < count; ++i) {
    const std::string path = dir.file("short" + std::to_string(i) + ".txt");
    vltest::WriteFile(path, "Short text number " + std::to_string(i) + ".");
    urls << QUrl::fromLocalFile(QString::fromStdString(path));
  }
  vltest::WindowFixture f;
  QWidget* editor = f.get<QTextEdit>("richedit_words")->viewport();
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  const QPointF at(editor->width() / 2.0, editor->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor, &drop);
  delete mime;
  ASSERT_EQ(f.window->adapter().rowCount(), count);
  ASSERT_TRUE(vltest::WaitFor([&] { return f.Probed(count); }, 120000));

  f.click("btn_start");
  long rss50 = -1, fds50 = -1, peakRss = 0;
  const bool finished = vltest::WaitFor(
      [&] {
        const int done = DoneRows(f);
        const long rss = RssKiB();
        peakRss = std::max(peakRss, rss);
        if (rss50 < 0 && done >= 50) {
          rss50 = rss;
          fds50 = OpenFds();
        }
        return done == count && f.get("btn_start")->isEnabled();
      },
      30 * 60 * 1000);
  vltest::WaitFor([] { return false; }, 500);  // let the last row's files close
  const long rssEnd = RssKiB(), fdsEnd = OpenFds();
  const std::string runFolder = f.window->session().RunFolder();
  int left = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(runFolder, ec); it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    // The run folder's own lock and its record of part files live as long
    // as the program; the record is reported by its size.
    const std::string name = it->path().filename().string();
    if (name == "lock") continue;
    if (name == "parts") {
      std::printf("  record of part files: %lld bytes\n", static_cast<long long>(it->file_size()));
      continue;
    }
    ++left;
    std::printf("  left: %s (%lld bytes)\n", it->path().filename().c_str(),
                static_cast<long long>(it->is_regular_file() ? it->file_size() : 0));
  }
  int outputs = 0;
  for (int i = 0; i < count; ++i) outputs += std::filesystem::exists(dir.file("short" + std::to_string(i) + ".mp3"));
  std::printf("window soak: %d items, %d done, %d outputs\n", count, DoneRows(f), outputs);
  std::printf("  RSS after 50: %ld KiB, at the end: %ld KiB (%+.1f %%), peak %ld KiB\n", rss50, rssEnd,
              rss50 > 0 ? 100.0 * (rssEnd - rss50) / rss50 : 0.0, peakRss);
  std::printf("  open fds after 50: %ld, at the end: %ld\n", fds50, fdsEnd);
  std::printf("  files left in the run folder %s: %d\n", runFolder.c_str(), left);
  std::fflush(stdout);
  EXPECT_TRUE(finished);
  EXPECT_EQ(outputs, count);
  EXPECT_LE(rssEnd, rss50 * 11 / 10);
  EXPECT_LE(fdsEnd, fds50 + fds50 / 10);
  EXPECT_EQ(left, 0);
}

}  // namespace
