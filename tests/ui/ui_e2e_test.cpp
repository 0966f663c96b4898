// The window end to end on a private Xvfb display, driven through its
// widgets, with the local engine: a text dropped in and spoken to MP3, a
// recording recognised to text, and a command-line batch running alongside.
#include <QApplication>
#include <QTabWidget>
#include <QDropEvent>
#include <QMimeData>
#include <QTextEdit>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/ui/ui_fixture.h"

namespace {

const auto* kX = ::testing::AddGlobalTestEnvironment(new vltest::QtAppEnvironment(true));

using vltest::WaitFor;
using vltest::WindowFixture;

// A drop of file URLs as a file manager sends it.
void DropFiles(QWidget* target, const QStringList& paths) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  mime->setUrls(urls);
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  delete mime;
}

double Duration(const std::string& file) {
  std::string out;
  if (vltest::RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file}, &out) != 0)
    return -1;
  return std::atof(out.c_str());
}

bool Finished(WindowFixture& f, int row) {
  return f.window->adapter().rowCount() > row && f.window->adapter().Row(row).progress >= 1.0 &&
         f.get("btn_start")->isEnabled();
}

TEST(UiEndToEnd, DroppedTextBecomesMp3WhileACommandLineBatchRuns) {
  vltest::TempDir dir;
  const std::string text = dir.file("story.txt");
  vltest::WriteFile(text, "The quick brown fox jumps over the lazy dog. It was a sunny day in the park.\n");
  std::filesystem::create_directories(dir.file("cli"));
  const std::string cliText = dir.file("cli/batch.txt");
  vltest::WriteFile(cliText, "A batch on the command line runs at the same time as the window.\n");

  WindowFixture f;
  QWidget* editor = f.get<QTextEdit>("richedit_words")->viewport();
  DropFiles(editor, {QString::fromStdString(text)});
  ASSERT_EQ(f.window->adapter().rowCount(), 1);
  EXPECT_EQ(f.get<QTabWidget>("tab_set")->currentWidget()->objectName(), "page_list");
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 20000));

  int cliExit = -1;
  std::string cliOut;
  std::thread cli([&] {
    cliExit = vltest::RunTool({vltest::BinDir() + "/vocalith-cli", "tts", "--service", "local", "--format", "mp3",
                               "--quiet", "--out", dir.file("cli"), cliText},
                              &cliOut);
  });
  f.click("btn_start");
  const bool done = WaitFor([&] { return Finished(f, 0); }, 120000);
  cli.join();
  ASSERT_TRUE(done) << "the row did not reach 100 %";
  EXPECT_EQ(f.window->adapter().data(f.window->adapter().index(0, 3), Qt::DisplayRole).toString().toStdString(),
            "100%");
  const std::string mp3 = dir.file("story.mp3");
  ASSERT_TRUE(std::filesystem::exists(mp3));
  EXPECT_GT(Duration(mp3), 1.0);
  ASSERT_EQ(f.opened.size(), 1u);
  EXPECT_EQ(f.opened[0].toStdString(), dir.path() + "/");

  EXPECT_EQ(cliExit, 0) << cliOut;
  EXPECT_GT(Duration(dir.file("cli/batch.mp3")), 1.0);
}

TEST(UiEndToEnd, RecordingBecomesTextWithTheWords) {
  vltest::TempDir dir;
  // The recording: English speech from our own engine, through the CLI.
  const std::string script = dir.file("speech.txt");
  vltest::WriteFile(script, "hello world. this is a test of the speech recognition.\n");
  ASSERT_EQ(vltest::RunTool({vltest::BinDir() + "/vocalith-cli", "tts", "--service", "local", "--format", "wav",
                             "--quiet", "--out", dir.path(), script}),
            0);
  std::filesystem::remove(script);
  const std::string wav = dir.file("speech.wav");
  ASSERT_TRUE(std::filesystem::exists(wav));

  WindowFixture f;
  f.click("btn_audio");
  DropFiles(f.get("imgcanvas_second"), {QString::fromStdString(wav)});
  ASSERT_EQ(f.window->adapter().rowCount(), 1);
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 20000));
  f.click("btn_start");
  ASSERT_TRUE(WaitFor([&] { return Finished(f, 0); }, 240000)) << f.lastPromptText();
  const std::string txt = dir.file("speech.txt");
  ASSERT_TRUE(std::filesystem::exists(txt));
  std::string words = vltest::ReadFile(txt);
  for (char& c : words) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Speech synthesised by one engine and recognised by another is not
  // word-perfect: some of the script's words must come back.
  int found = 0;
  for (const char* w : {"hello", "world", "test", "speech", "recognition"})
    if (words.find(w) != std::string::npos) ++found;
  EXPECT_GE(found, 1)
      << "text: [" << words << "] last notice: " << f.lastPromptText();
}

}  // namespace
