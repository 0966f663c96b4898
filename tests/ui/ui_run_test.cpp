// A list run in the window with the real jobs and the local engine,
// offscreen: the stop (the file in progress not written, the rest not
// started), the bar that says how a run ended, and what a row offers
// afterwards: its file, its folder, its reason, its recognised text.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <map>

#include "support/paths.h"
#include "tests/ui/ui_fixture.h"
#include "text/document_helper.h"
#include "ui/c_test_adapter_fix.h"
#include "ui/recognised_text.h"
#include "ui/run_notice.h"
#include "ui/text_view_dlg.h"

namespace {

const auto* kQt = ::testing::AddGlobalTestEnvironment(new vltest::QtAppEnvironment(false));

using vltest::WaitFor;
using vltest::WindowFixture;

// Only a hang runs into it.
constexpr int kHangGuardMs = 120000;

std::string LongText(int sentences) {
  std::string text;
  for (int i = 0; i < sentences; ++i) text += "The quick brown fox jumps over the lazy dog, sentence " + std::to_string(i) + ". ";
  return text + "\n";
}

// Output goes to `folder`, as the custom folder choice sends it.
void SendOutputTo(WindowFixture& f, const std::string& folder) {
  f.click("custom_folder");
  f.get<QLineEdit>("edit_outpath")->setText(QString::fromStdString(folder));
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  return names;
}

QString ProgressText(WindowFixture& f, int row) {
  auto& a = f.window->adapter();
  return a.data(a.index(row, vlui::CTestAdapterFix::kProgress), Qt::DisplayRole).toString();
}

bool RunEnded(WindowFixture& f) { return f.get("btn_start")->isVisible() && f.get("btn_start")->isEnabled(); }

// Opens a row's context menu; each action's text with whether it is
// enabled, and `trigger` (when given and enabled) is triggered.
std::map<QString, bool> RowMenu(WindowFixture& f, int row, const QString& trigger = {}) {
  auto* view = f.get<QTableView>("lv_test");
  const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
  std::map<QString, bool> actions;
  QTimer::singleShot(0, f.window.get(), [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      actions[a->text()] = a->isEnabled();
      if (a->text() == trigger && a->isEnabled()) chosen = a;
    }
    menu->close();
    if (chosen) chosen->trigger();
  });
  emit view->customContextMenuRequested(at);
  return actions;
}

// A stop mid-batch ends it as the command line's Ctrl-C does: the file in
// progress is not written, the rest are marked not started, nothing is
// left behind, and the bar says so.
TEST(UiRun, StopEndsTheBatchWithTheFileInProgressUnwritten) {
  vltest::TempDir dir;
  std::filesystem::create_directories(dir.file("in"));
  std::filesystem::create_directories(dir.file("out"));
  WindowFixture f;
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
    vltest::WriteFile(dir.file(std::string("in/") + name), LongText(120));
    ASSERT_TRUE(f.window->AddFile(QString::fromStdString(dir.file(std::string("in/") + name))));
  }
  ASSERT_TRUE(WaitFor([&] { return f.Probed(3); }, kHangGuardMs));
  SendOutputTo(f, dir.file("out"));
  EXPECT_FALSE(f.get("btn_stop")->isVisible());
  f.click("btn_start");
  EXPECT_TRUE(f.get("btn_stop")->isVisible());
  EXPECT_FALSE(f.get("btn_start")->isVisible());
  EXPECT_EQ(f.get<QPushButton>("btn_stop")->text().toStdString(), "停止转换");
  ASSERT_TRUE(WaitFor([&] { return f.window->adapter().Row(0).progress > 0.0; }, kHangGuardMs));
  f.click("btn_stop");
  ASSERT_TRUE(WaitFor([&] { return RunEnded(f); }, kHangGuardMs));

  EXPECT_FALSE(f.get("btn_stop")->isVisible());
  EXPECT_EQ(ProgressText(f, 0).toStdString(), "已停止");
  EXPECT_EQ(ProgressText(f, 1).toStdString(), "未开始");
  EXPECT_EQ(ProgressText(f, 2).toStdString(), "未开始");
  EXPECT_TRUE(FilesIn(dir.file("out")).empty()) << FilesIn(dir.file("out")).front();
  EXPECT_TRUE(f.opened.empty()) << "a folder with nothing new was opened";
  auto* notice = f.get("run_notice");
  ASSERT_TRUE(notice->isVisible());
  EXPECT_EQ(f.get<QLabel>("txt_run_notice")->text().toStdString(),
            "已停止：0 个已转换，0 个失败，2 个未开始；进行中的文件没有写入");
  EXPECT_FALSE(f.get("btn_run_folder")->isVisible());

  // The stopped batch runs again in full.
  f.click("btn_start");
  EXPECT_FALSE(notice->isVisible());
  ASSERT_TRUE(WaitFor([&] { return RunEnded(f); }, kHangGuardMs));
  EXPECT_EQ(FilesIn(dir.file("out")).size(), 3u);
  EXPECT_EQ(f.get<QLabel>("txt_run_notice")->text().toStdString(), "转换完成：3 个已转换");
}

// The cover's close button stops the typed text: no file is written.
TEST(UiRun, TheCoversCloseButtonStopsTheTypedText) {
  vltest::TempDir dir;
  WindowFixture f;
  SendOutputTo(f, dir.path());
  f.get<QTextEdit>("richedit_words")->setPlainText(QString::fromStdString(LongText(400)));
  f.click("btn_start");
  QWidget* cover = f.window->findChild<QWidget*>(QStringLiteral("LoadingDlg"));
  ASSERT_NE(cover, nullptr);
  ASSERT_TRUE(cover->isVisible());
  cover->findChild<QAbstractButton*>(QStringLiteral("btn_close"))->click();
  ASSERT_TRUE(WaitFor([&] { return !cover->isVisible() && f.get("btn_start")->isEnabled(); }, kHangGuardMs));
  EXPECT_TRUE(FilesIn(dir.path()).empty()) << FilesIn(dir.path()).front();
  EXPECT_TRUE(f.opened.empty());
  EXPECT_EQ(f.get<QLabel>("txt_run_notice")->text().toStdString(), "已停止：文字没有转换，没有写入文件。");
}

// A run with a success and a failure: the bar counts both and opens the
// folder; the written row opens on a double-click and from its menu, the
// failed one shows its reason.
TEST(UiRun, TheEndOfARunIsSaidAndEachRowOffersWhatItHas) {
  vltest::TempDir dir;
  WindowFixture f;
  vltest::WriteFile(dir.file("good.txt"), "Hello there. This is a short text.\n");
  vltest::WriteFile(dir.file("blank.txt"), "   \n\n  \n");
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(dir.file("good.txt"))));
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(dir.file("blank.txt"))));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(2); }, kHangGuardMs));
  // A try-listen first: its audio is no output of the row.
  f.click("win_audition");
  ASSERT_TRUE(WaitFor([&] { return f.get("btn_start")->isEnabled(); }, kHangGuardMs));
  EXPECT_TRUE(f.window->adapter().Row(0).output.isEmpty()) << f.window->adapter().Row(0).output.toStdString();
  f.click("btn_start");
  ASSERT_TRUE(WaitFor([&] { return RunEnded(f); }, kHangGuardMs));
  ASSERT_TRUE(f.window->adapter().Row(1).failed) << "the blank text was converted";
  // The core's reason, in the window's language.
  EXPECT_EQ(f.window->adapter().Row(1).reason.toStdString(), "文本是空的");
  EXPECT_EQ(f.get<QLabel>("txt_run_notice")->text().toStdString(), "转换结束：1 个已转换，1 个失败");
  const QString folder = QString::fromStdString(dir.path() + "/");
  ASSERT_EQ(f.opened.size(), 1u);  // the folder opens by itself, as before
  f.click("btn_run_folder");
  ASSERT_EQ(f.opened.size(), 2u);
  EXPECT_EQ(f.opened.back(), folder);

  const QString written = QString::fromStdString(dir.file("good.mp3"));
  auto* view = f.get<QTableView>("lv_test");
  emit view->doubleClicked(view->model()->index(0, 0));
  ASSERT_EQ(f.openedFiles.size(), 1u);
  EXPECT_EQ(f.openedFiles.back(), written);
  emit view->doubleClicked(view->model()->index(1, 0));  // nothing written: nothing opens
  EXPECT_EQ(f.openedFiles.size(), 1u);

  const std::map<QString, bool> good = RowMenu(f, 0, QStringLiteral("打开文件"));
  const std::map<QString, bool> goodExpected = {
      {"打开文件", true}, {"打开文件夹", true}, {"查看失败原因", false}, {"移除", true}};
  EXPECT_EQ(good, goodExpected);
  ASSERT_EQ(f.openedFiles.size(), 2u);
  EXPECT_EQ(f.openedFiles.back(), written);
  const std::map<QString, bool> bad = RowMenu(f, 1, QStringLiteral("查看失败原因"));
  EXPECT_FALSE(bad.at(QStringLiteral("打开文件")));
  EXPECT_TRUE(bad.at(QStringLiteral("查看失败原因")));
  ASSERT_FALSE(f.prompts.empty());
  EXPECT_EQ(f.prompts.back().line1, dir.file("blank.txt"));
  EXPECT_EQ(f.prompts.back().line2, f.window->adapter().Row(1).reason.toStdString());
  RowMenu(f, 1, QStringLiteral("打开文件夹"));
  EXPECT_EQ(f.opened.back(), folder);
  f.answers.push_back(vl::kTipOk);
  RowMenu(f, 1, QStringLiteral("移除"));
  EXPECT_EQ(f.window->adapter().rowCount(), 1);
  EXPECT_EQ(f.window->session().ItemCount(), 1);
}

// The window's own opener is the settings' UrlOpener when one is set: a
// double-clicked row reaches that program with the output's path.
TEST(UiRun, RowsOpenThroughTheSettingsOpener) {
  vltest::TempDir dir;
  const std::string log = dir.file("opened.log");
  const std::string opener = dir.file("opener.sh");
  vltest::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const std::string settings = dir.file("config.ini");
  vltest::WriteFile(settings, "[App]\nUrlOpener=" + opener + "\n");
  WindowFixture f({}, [&](vlui::CMainDlg::Options& o) {
    o.config = vl::LoadAppConfig(settings);
    o.openFolder = nullptr;
    o.openFile = nullptr;
  });
  vltest::WriteFile(dir.file("note.txt"), "Open me when I am done.\n");
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(dir.file("note.txt"))));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, kHangGuardMs));
  f.click("btn_start");
  ASSERT_TRUE(WaitFor([&] { return RunEnded(f); }, kHangGuardMs));
  auto* view = f.get<QTableView>("lv_test");
  emit view->doubleClicked(view->model()->index(0, 0));
  const std::string expected = dir.path() + "/\n" + dir.file("note.mp3") + "\n";
  ASSERT_TRUE(WaitFor([&] { return vltest::ReadFile(log) == expected; }, kHangGuardMs)) << vltest::ReadFile(log);
}

// A recognised text read back from each format speech to text writes;
// a Word document through the document helper, its copy removed after.
TEST(UiRun, RecognisedTextIsReadBackFromEachOutputFormat) {
  vltest::TempDir dir;
  const std::string words = "hello world\n这是识别的文字\n";
  vltest::WriteFile(dir.file("plain.txt"), words);
  vltest::WriteFile(dir.file("cues.srt"), "1\n00:00:00,000 --> 00:00:01,500\nhello world\n");
  ASSERT_TRUE(vl::RunDocumentHelper(dir.file("plain.txt"), dir.file("doc.docx"), std::chrono::seconds(60)));
  std::filesystem::create_directories(dir.file("run"));
  struct Case {
    std::string file;
    bool ok;
    std::string contains;
  };
  const Case cases[] = {{"plain.txt", true, words},
                        {"cues.srt", true, "00:00:00,000 --> 00:00:01,500\nhello world"},
                        {"doc.docx", true, "这是识别的文字"},
                        {"missing.txt", false, "missing.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string text, why;
    const bool ok = vlui::ReadRecognisedText(dir.file(c.file), dir.file("run"), std::chrono::seconds(60), &text, &why);
    EXPECT_EQ(ok, c.ok) << why;
    EXPECT_NE((ok ? text : why).find(c.contains), std::string::npos) << (ok ? text : why);
    EXPECT_TRUE(FilesIn(dir.file("run")).empty()) << "the text copy was left behind";
  }
}

// A speech row's recognised text shows in the window, and copies whole.
TEST(UiRun, ASpeechRowsRecognisedTextShowsAndCopies) {
  vltest::TempDir dir;
  ASSERT_TRUE(vltest::Tone(dir.file("talk.wav"), 1.0));
  vltest::WriteFile(dir.file("talk.txt"), "the recognised words\n");
  WindowFixture f;
  f.click("btn_audio");
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(dir.file("talk.wav"))));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, kHangGuardMs));
  EXPECT_FALSE(RowMenu(f, 0).at(QStringLiteral("查看识别文字")));  // nothing recognised yet
  f.window->adapter().SetOutput(0, QString::fromStdString(dir.file("talk.txt")));
  RowMenu(f, 0, QStringLiteral("查看识别文字"));
  auto* dlg = f.window->findChild<vlui::TextViewDlg*>();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  auto* edit = dlg->findChild<QPlainTextEdit*>(QStringLiteral("text_recognised"));
  EXPECT_EQ(edit->toPlainText().toStdString(), "the recognised words\n");
  EXPECT_TRUE(edit->isReadOnly());
  dlg->findChild<QPushButton*>(QStringLiteral("btn_copy_text"))->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "the recognised words\n");
}

// The core's reasons come out whole in Chinese, however the core built
// them: a known piece, then its detail; places kept as the core filled them.
TEST(UiRun, CoreReasonsAreSaidInChinese) {
  vlui::ReasonTexts zh;
  ASSERT_TRUE(zh.Load(QStringLiteral(":/i18n/reasons_zh.ts")));
  EXPECT_GT(zh.size(), 50u);
  const std::pair<const char*, const char*> cases[] = {
      {"the text is empty", "文本是空的"},
      {"stopped before the file was finished", "文件完成前已停止"},
      {"the audio file could not be written: the disk holding /tmp/out is full",
       "音频文件无法写入：/tmp/out 所在的磁盘已满"},
      {"the disk holding /data is too full: about 3.2 MB are needed, 1.0 MB are free",
       "/data 所在的磁盘空间不足：约需 3.2 MB，可用 1.0 MB"},
      {"the recognised text could not be written: /out/a b is not writable (permission denied)",
       "识别的文字无法写入：/out/a b 无法写入（权限不足）"},
      {"the folder /x%1y does not exist", "文件夹 /x%1y 不存在"},
      {"the speech service refused the text (error 216100)", "语音服务拒绝了这段文字（错误 216100）"},
      {"something nobody wrote down", "something nobody wrote down"},
      {"", ""},
  };
  for (const auto& [english, chinese] : cases) EXPECT_EQ(zh.Say(english).toStdString(), chinese) << english;
  vlui::ReasonTexts none;  // the English window: as the core wrote them
  EXPECT_FALSE(none.Load(QStringLiteral(":/i18n/missing.ts")));
  EXPECT_EQ(none.Say("the text is empty").toStdString(), "the text is empty");
}

}  // namespace
