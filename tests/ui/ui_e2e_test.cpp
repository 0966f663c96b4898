// The window end to end on a private Xvfb display, driven through its
// widgets, with the local engine: a text dropped in and spoken to MP3, a
// recording recognised to text, and a command-line batch running alongside.
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QDropEvent>
#include <QMimeData>
#include <QTextEdit>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "support/paths.h"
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

std::string Repeat(const std::string& sentence, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += sentence;
  return text + "\n";
}

// The run folders now in the temporary folder, by name.
std::set<std::string> RunFolders() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(vl::GetTempFolder(), ec))
    if (e.is_directory() && e.path().filename().string().rfind("run-", 0) == 0) names.insert(e.path().filename());
  return names;
}

// The window and a command-line batch at once, on inputs of one name into
// one output folder: each works in its own run folder, neither touches the
// other's files, and both outputs are whole and their own.
TEST(UiEndToEnd, DroppedTextBecomesMp3WhileACommandLineBatchRunsBeside) {
  vltest::TempDir dir;
  const std::string text = dir.file("story.txt");
  vltest::WriteFile(text, Repeat("The quick brown fox jumps over the lazy dog. ", 2));
  std::filesystem::create_directories(dir.file("cli"));
  const std::string cliText = dir.file("cli/story.txt");
  vltest::WriteFile(cliText, Repeat("A batch on the command line runs at the same time as the window. ", 24));

  WindowFixture f;
  QWidget* editor = f.get<QTextEdit>("richedit_words")->viewport();
  DropFiles(editor, {QString::fromStdString(text)});
  ASSERT_EQ(f.window->adapter().rowCount(), 1);
  EXPECT_EQ(f.get<QTabWidget>("tab_set")->currentWidget()->objectName(), "page_list");
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 20000));

  // A try-listen first, so the window's run folder holds a file of its own
  // named after the shared base name while the batch runs.
  const std::string runFolder = f.window->session().RunFolder();
  const std::string runName = std::filesystem::path(runFolder).parent_path().filename();
  f.click("win_audition");
  ASSERT_TRUE(WaitFor([&] { return f.get("btn_start")->isEnabled(); }, 60000));
  const std::string preview = f.window->session().Item(0).previewPath;
  ASSERT_EQ(preview.rfind(runFolder, 0), 0u) << preview;
  const std::string previewBytes = vltest::ReadFile(preview);
  ASSERT_FALSE(previewBytes.empty());
  struct stat before {};
  ASSERT_EQ(stat(preview.c_str(), &before), 0);

  std::atomic<bool> cliDone{false};
  int cliExit = -1;
  std::string cliOut;
  std::thread cli([&] {
    cliExit = vltest::RunTool({vltest::BinDir() + "/vocalith-cli", "tts", "--service", "local", "--format", "mp3",
                               "--quiet", "--out", dir.path(), cliText},
                              &cliOut);
    cliDone = true;
  });
  f.click("btn_start");
  std::set<std::string> seen;
  const bool done = WaitFor(
      [&] {
        for (const std::string& name : RunFolders()) seen.insert(name);
        return Finished(f, 0) && cliDone.load();
      },
      120000);
  cli.join();
  ASSERT_TRUE(done) << "the row did not reach 100 %";
  EXPECT_EQ(f.window->adapter().data(f.window->adapter().index(0, 3), Qt::DisplayRole).toString().toStdString(),
            "100%");
  EXPECT_EQ(cliExit, 0) << cliOut;
  ASSERT_EQ(f.opened.size(), 1u);
  EXPECT_EQ(f.opened[0].toStdString(), dir.path() + "/");

  // One name each, by the variant rule; each audio as long as its own text.
  const double first = Duration(dir.file("story.mp3")), second = Duration(dir.file("story_convert.mp3"));
  ASSERT_GT(first, 1.0);
  ASSERT_GT(second, 1.0);
  const double window = std::min(first, second), batch = std::max(first, second);
  EXPECT_GT(batch, 5 * window) << "the window's " << window << " s, the batch's " << batch << " s";
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();

  // Two run folders at once, the batch's gone with it, the window's intact.
  EXPECT_TRUE(seen.count(runName)) << runName;
  EXPECT_GE(seen.size(), 2u) << "the batch's run folder was never seen beside the window's";
  EXPECT_EQ(RunFolders(), std::set<std::string>{runName});
  EXPECT_EQ(vltest::ReadFile(preview), previewBytes);
  struct stat after {};
  ASSERT_EQ(stat(preview.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  // Nothing of either lies loose in the shared temporary folder.
  for (const auto& e : std::filesystem::directory_iterator(vl::GetTempFolder()))
    EXPECT_TRUE(e.is_directory()) << "loose in the temporary folder: " << e.path();

  // Closing the window removes its run folder.
  ASSERT_TRUE(f.window->RequestClose());
  f.window.reset();
  EXPECT_FALSE(std::filesystem::exists(runFolder));
  EXPECT_TRUE(RunFolders().empty());
}

// The settings panel's subtitle and rate choices reach the files made.
TEST(UiEndToEnd, SubtitlesAndRateChosenInThePanel) {
  vltest::TempDir dir;
  const std::string text = dir.file("lesson.txt");
  vltest::WriteFile(text, "The first sentence is here. The second one follows it.\n");
  WindowFixture f;
  DropFiles(f.get<QTextEdit>("richedit_words")->viewport(), {QString::fromStdString(text)});
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 20000));
  f.get<QComboBox>("com_audioFormat")->setCurrentIndex(1);  // Wav
  f.get<QComboBox>("com_subtitles")->setCurrentIndex(1);    // Srt
  f.get<QComboBox>("com_sampleRate")->setCurrentIndex(3);   // 24000 Hz
  f.click("btn_start");
  ASSERT_TRUE(WaitFor([&] { return Finished(f, 0); }, 120000)) << f.lastPromptText();
  std::string rate;
  vltest::RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate", "-of", "csv=p=0",
                   dir.file("lesson.wav")},
                  &rate);
  EXPECT_EQ(rate, "24000\n");
  const std::string srt = vltest::ReadFile(dir.file("lesson.srt"));
  EXPECT_NE(srt.find("The second one follows it."), std::string::npos) << srt;

  f.click("btn_init");
  EXPECT_EQ(f.get<QComboBox>("com_subtitles")->currentIndex(), 0);
  EXPECT_EQ(f.get<QComboBox>("com_sampleRate")->currentIndex(), 0);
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
