// The window's widgets, offscreen: controls and texts, modes, adding and
// removing, the settings handed over, the message box, the worker bridge
// and closing during a job.
#include <QApplication>
#include <QAudioOutput>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <atomic>
#include <functional>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "app/app_config.h"
#include "jobs/command_codes.h"
#include "jobs/conversion_jobs.h"
#include "jobs/file_list.h"
#include "tests/common/test_support.h"
#include "tests/ui/ui_fixture.h"
#include "ui/c_test_adapter_fix.h"
#include "ui/app_setup.h"
#include "ui/c_tip_wnd.h"
#include "ui/preview_player.h"
#include "ui/qt_prompter.h"
#include "ui/qt_window_sink.h"
#include "ui/tip_dlg.h"

namespace {

const auto* kQt = ::testing::AddGlobalTestEnvironment(new vltest::QtAppEnvironment(false));

using vltest::WaitFor;
using vltest::WindowFixture;

// Only a hang runs into it.
constexpr int kHangGuardMs = 60000;

QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return {};
}

// Real probes, recorded conversions: what each command was given.
class RecordingJobs : public vl::ICommandJobs {
 public:
  explicit RecordingJobs(const vl::JobEnvironment& env) : real_(env) {}
  vl::CommandOutcome ProbeAll(const vl::JobContext& ctx) override { return real_.ProbeAll(ctx); }
  vl::CommandOutcome ConvertList(const vl::JobContext& ctx) override {
    Record(vl::CommandCode::kConvertList, ctx);
    // Until stopped, when asked to hold: a job the window must wait for.
    while (hold.load() && !ctx.StopRequested()) {
      ctx.sink().OnItemProgress(0, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sawStop = ctx.StopRequested();
    // A job slow to end after its stop, as one in the middle of a long chunk.
    while (holdAfterStop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return vl::CommandOutcome{};
  }
  vl::CommandOutcome PreviewItem(int, const vl::JobContext& ctx) override {
    Record(vl::CommandCode::kPreviewItem, ctx);
    return {};
  }
  vl::CommandOutcome ConvertText(const vl::JobContext& ctx, std::string*) override {
    Record(vl::CommandCode::kConvertText, ctx);
    // The handed-over text is read while the command runs; the session
    // removes the file once the command has ended.
    std::lock_guard<std::mutex> l(mutex_);
    typedText_ = vltest::ReadFile(ctx.settings().textSourceFile);
    return {};
  }
  std::string TypedText() {
    std::lock_guard<std::mutex> l(mutex_);
    return typedText_;
  }
  void ClearList() override {}

  std::vector<std::pair<vl::CommandCode, vl::ConversionSettings>> Seen() {
    std::lock_guard<std::mutex> l(mutex_);
    return seen_;
  }
  static inline std::atomic<bool> hold{false};
  static inline std::atomic<bool> sawStop{false};
  static inline std::atomic<bool> holdAfterStop{false};
  static inline RecordingJobs* last = nullptr;

 private:
  void Record(vl::CommandCode code, const vl::JobContext& ctx) {
    std::lock_guard<std::mutex> l(mutex_);
    seen_.emplace_back(code, ctx.settings());
  }
  vl::ConversionJobs real_;
  std::mutex mutex_;
  std::vector<std::pair<vl::CommandCode, vl::ConversionSettings>> seen_;
  std::string typedText_;
};

vl::Session::JobsFactory Recorded() {
  return [](const vl::JobEnvironment& env) {
    auto jobs = std::make_unique<RecordingJobs>(env);
    RecordingJobs::last = jobs.get();
    return jobs;
  };
}

std::string MakeText(const vltest::TempDir& dir, const std::string& name) {
  const std::string path = dir.file(name);
  vltest::WriteFile(path, "Hello there. This is a short text.\n");
  return path;
}

TEST(UiWindow, ControlsExistByNameWithTheirTexts) {
  WindowFixture f;
  const std::vector<std::pair<const char*, const char*>> texts = {
      {"btn_text", "文字转语音"}, {"btn_audio", "语音转文字"},   {"btn_addFile", "添加文件"},
      {"btn_addFolder", "添加文件夹"}, {"btn_empty", "清空文本"}, {"btn_start", "开始转换"},
      {"original_folder", "原文件夹"}, {"custom_folder", "自定义"}, {"win_audition", "试听"},
      {"btn_init", "初始化设置"}, {"radio_standardGirl", "标准女声"}, {"radio_standardBoy", "标准男声"},
      {"radio_emotionGirl", "情感女声"}, {"radio_emotionBoy", "情感男声"}, {"radio_chi", "识别中文"},
      {"radio_eng", "识别英文"}, {"format_txt", "Txt"}, {"format_doc", "Doc"}, {"format_docx", "Docx"},
      {"format_srt", "Srt"}, {"format_vtt", "Vtt"},
      {"btn_web", "官方网站"}, {"btn_qq", "客服QQ"}, {"btn_wechat", "微信客服"}, {"txt_version", "版本：v2.2.4"},
      {"txt_listTilte", "源文件（0）"}, {"win_list1", "转换进度"}, {"win_list2", "移除"},
      {"text_tip", "请在此输入文字..."}, {"text_tip2", "点击添加文件或拖拽文件到此处"},
      {"win_speed", "4"}, {"win_volume", "4"}, {"win_tone", "4"}};
  for (const auto& [name, text] : texts) {
    QWidget* w = f.get(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(TextOf(w).toStdString(), text) << name;
  }
  for (const char* name : {"btn_close", "btn_min", "btn_max", "btn_restore", "btn_menu", "tab_main", "tab_set",
                           "win_target1", "imgcanvas_second", "imgcanvas_third", "imgcanvas_last", "imgcanvas_add",
                           "richedit_words", "btn_editadd", "win_words1", "win_words2", "win_words3",
                           "win_txtToAudio", "win_AudioToTxt", "btn_update", "bkgnd_hm", "lv_test", "header_lv",
                           "txt_time", "com_audioFormat", "slider_speed", "slider_volume", "slider_tone",
                           "edit_outpath", "btn_selectFolder"})
    EXPECT_NE(f.get(name), nullptr) << name;
  EXPECT_EQ(f.window->size(), QSize(1010, 660));
  EXPECT_FALSE(f.get("btn_restore")->isVisible());
  EXPECT_FALSE(f.get("btn_update")->isVisible());
  EXPECT_FALSE(f.get("edit_outpath")->isEnabled());
  auto* tabs = f.get<QTabWidget>("tab_main");
  EXPECT_EQ(tabs->tabText(0).toStdString(), "功能设置");
  EXPECT_EQ(tabs->tabText(1).toStdString(), "语音转文字首页");
  auto* combo = f.get<QComboBox>("com_audioFormat");
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(2).toStdString(), "Amr");
  for (const char* s : {"slider_speed", "slider_volume", "slider_tone"}) {
    EXPECT_EQ(f.get<QSlider>(s)->maximum(), 9) << s;
    EXPECT_EQ(f.get<QSlider>(s)->value(), 4) << s;
  }
}

TEST(UiWindow, EngineShownAndOnlyItsLanguagesOffered) {
  WindowFixture f;  // no credentials in the test's data folder: the local engine
  EXPECT_NE(f.get<QLabel>("txt_engine")->text().toStdString().find("本机"), std::string::npos);
  EXPECT_FALSE(f.get("radio_chi")->isEnabled());
  EXPECT_TRUE(f.get<QRadioButton>("radio_eng")->isChecked());
  EXPECT_EQ(f.window->PanelSettings().language, "en");
  EXPECT_EQ(f.window->PanelSettings().devPid, "1737");
  EXPECT_EQ(f.get<QLabel>("txt_language_note")->textFormat(), Qt::PlainText);
}

// Settings that cannot work (the cloud service without its keys) would
// fail every run: the window serves with the local engine and says why.
TEST(UiWindow, TheCloudWithoutKeysIsSaidAndTheLocalEngineServes) {
  WindowFixture f({}, [](vlui::CMainDlg::Options& o) { o.config = vl::LoadAppConfig("", "cloud"); });
  EXPECT_EQ(f.window->openError(), "");
  EXPECT_TRUE(f.window->session().LocalEngine());
  EXPECT_NE(f.get<QLabel>("txt_engine")->text().toStdString().find("本机"), std::string::npos);
  ASSERT_TRUE(WaitFor([&] { return !f.prompts.empty(); }, 5000));
  EXPECT_EQ(f.prompts.back().line1, "云端服务无法使用，现用本机引擎：");
  EXPECT_NE(f.prompts.back().line2.find("中没有设置 APIKey/SecretKey"), std::string::npos) << f.prompts.back().line2;

  WindowFixture plain;  // the defaults: no notice
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(plain.window->engineNotice(), "");
  EXPECT_TRUE(plain.prompts.empty());
}

TEST(UiWindow, ModeSwitchShowsPagesAndCancelKeepsListAndMode) {
  vltest::TempDir dir;
  WindowFixture f;
  auto* tabMain = f.get<QTabWidget>("tab_main");
  auto* tabSet = f.get<QTabWidget>("tab_set");
  f.click("btn_audio");
  EXPECT_TRUE(f.window->speechMode());
  EXPECT_EQ(tabMain->currentWidget()->objectName(), "page_audio_home");
  EXPECT_FALSE(f.get("win_AudioToTxt")->isHidden());
  EXPECT_TRUE(f.get("win_txtToAudio")->isHidden());
  EXPECT_EQ(TextOf(f.get("btn_empty")).toStdString(), "清空列表");
  EXPECT_FALSE(f.window->AddFile(QString::fromStdString(MakeText(dir, "a.txt"))));  // text in speech mode
  f.click("btn_text");
  EXPECT_FALSE(f.window->speechMode());
  EXPECT_EQ(tabSet->currentWidget()->objectName(), "page_text");
  EXPECT_EQ(TextOf(f.get("btn_empty")).toStdString(), "清空文本");

  // Typed text and a row: declining the switch keeps both and the mode.
  f.get<QTextEdit>("richedit_words")->setPlainText("typed");
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(MakeText(dir, "b.txt"))));
  f.answers = {vl::kTipCancel};
  f.click("btn_audio");
  EXPECT_FALSE(f.window->speechMode());
  EXPECT_TRUE(f.get<QAbstractButton>("btn_text")->isChecked());
  EXPECT_FALSE(f.get<QAbstractButton>("btn_audio")->isChecked());
  EXPECT_EQ(f.window->adapter().rowCount(), 1);
  EXPECT_EQ(f.lastPromptText(), "|您选择了其他转换功能，是否清空当前列表？||");
  f.click("btn_audio");  // OK this time
  EXPECT_TRUE(f.window->speechMode());
  EXPECT_EQ(f.window->adapter().rowCount(), 0);
  EXPECT_EQ(f.window->session().ItemCount(), 0);
  EXPECT_EQ(f.get<QTextEdit>("richedit_words")->toPlainText().toStdString(), "typed");
}

TEST(UiWindow, AddRemoveClearAndDuplicates) {
  vltest::TempDir dir;
  WindowFixture f;
  const QString a = QString::fromStdString(MakeText(dir, "a.txt"));
  const QString b = QString::fromStdString(MakeText(dir, "b.TXT"));
  ASSERT_TRUE(f.window->AddFile(a));
  ASSERT_TRUE(f.window->AddFile(b));
  EXPECT_TRUE(f.window->AddFile(a));  // the same file again selects its row
  vltest::WriteFile(dir.file("c.pdf"), "x");
  EXPECT_FALSE(f.window->AddFile(QString::fromStdString(dir.file("c.pdf"))));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(2); }, 10000));
  EXPECT_EQ(f.window->adapter().Row(0).name.toStdString(), "a.txt");
  EXPECT_EQ(f.window->adapter().Row(0).thirdText.toStdString(), "35");
  EXPECT_EQ(f.get<QLabel>("txt_listTilte")->text().toStdString(), "源文件 (2个)");
  EXPECT_EQ(f.get<QTabWidget>("tab_set")->currentWidget()->objectName(), "page_list");
  EXPECT_EQ(f.get<QTableView>("lv_test")->currentIndex().row(), 0);

  f.answers = {vl::kTipCancel};
  EXPECT_FALSE(f.window->OnItemRemove(0));
  EXPECT_EQ(f.window->adapter().rowCount(), 2);
  EXPECT_TRUE(f.window->OnItemRemove(0));
  EXPECT_EQ(f.window->adapter().Row(0).name.toStdString(), "b.TXT");
  EXPECT_EQ(f.lastPromptText(), "|是否从列表中移除该文件？||");
  // The last row gone: page TEXT and the editor hints come back.
  EXPECT_TRUE(f.window->OnItemRemove(0));
  EXPECT_EQ(f.get<QTabWidget>("tab_set")->currentWidget()->objectName(), "page_text");
  EXPECT_EQ(f.get<QLabel>("text_tip")->text().toStdString(), "请在此输入文字...");

  // Clear: the list first, then (list empty) the typed text, each asked.
  ASSERT_TRUE(f.window->AddFile(a));
  f.click("btn_empty");
  EXPECT_EQ(f.lastPromptText(), "|是否从列表中移除所有文件?||");
  EXPECT_EQ(f.window->session().ItemCount(), 0);
  const size_t asked = f.prompts.size();
  f.click("btn_empty");  // nothing to clear: no question
  EXPECT_EQ(f.prompts.size(), asked);
  f.get<QTextEdit>("richedit_words")->setPlainText("some words");
  f.click("btn_empty");
  EXPECT_EQ(f.lastPromptText(), "|是否清空编辑框中的所有内容？||");
  EXPECT_TRUE(f.get<QTextEdit>("richedit_words")->toPlainText().isEmpty());
}

// The same .docx twice is one row: a document's work path is a copy in the
// run folder, so only its source path can tell that it is listed.
TEST(UiWindow, TheSameDocxAddedTwiceIsOneRow) {
  ASSERT_EQ(vltest::RunTool({"/usr/bin/python3", "-c", "import docx"}), 0) << "python3-docx missing";
  vltest::TempDir dir;
  const std::string docx = dir.file("notes.docx");
  ASSERT_EQ(vltest::RunTool({"/usr/bin/python3", "-c",
                             "import docx,sys\nd=docx.Document()\nd.add_paragraph('From a docx file.')\nd.save(sys.argv[1])",
                             docx}),
            0);
  WindowFixture f;
  const QString path = QString::fromStdString(docx);
  ASSERT_TRUE(f.window->AddFile(path));
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(MakeText(dir, "other.txt"))));
  EXPECT_TRUE(f.window->AddFile(path));  // before its probe
  ASSERT_TRUE(WaitFor([&] { return f.Probed(2); }, 20000));
  EXPECT_EQ(f.get<QTableView>("lv_test")->currentIndex().row(), 0);
  f.get<QTableView>("lv_test")->selectRow(1);
  EXPECT_TRUE(f.window->AddFile(path));  // and after it
  EXPECT_EQ(f.window->adapter().rowCount(), 2);
  EXPECT_EQ(f.window->session().ItemCount(), 2);
  EXPECT_EQ(f.get<QTableView>("lv_test")->currentIndex().row(), 0);

  const vl::FileItem item = f.window->session().Item(0);
  EXPECT_EQ(item.sourcePath, docx);
  EXPECT_EQ(item.workPath.rfind(f.window->session().RunFolder(), 0), 0u) << item.workPath;
  EXPECT_EQ(f.window->adapter().Row(0).key.toStdString(), item.workPath);
  EXPECT_EQ(f.window->adapter().Row(0).name.toStdString(), "notes.docx");
  EXPECT_EQ(f.window->adapter().Row(1).key.toStdString(), f.window->session().Item(1).workPath);
}

// Runs `answer` on the first file dialog the window opens.
void OnFileDialog(const std::function<void(QFileDialog&)>& answer) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      poll->stop();
      poll->deleteLater();
      answer(*dialog);
      return;
    }
  });
  poll->start();
}

// The add-files dialog offers each mode's types in both cases (file names
// are case-sensitive here) and takes a selection of any length.
TEST(UiWindow, AddFilesDialogFiltersEachModesTypesInBothCases) {
  vltest::TempDir dir;
  WindowFixture f;
  QStringList names;
  QString typed;
  for (int i = 0; i < 24; ++i) {
    const QString name = QStringLiteral("a rather long file name for the selection %1.TXT").arg(i);
    vltest::WriteFile(dir.file(name.toStdString()), "Some words.\n");
    names << name;
    typed += QStringLiteral("\"%1\" ").arg(name);
  }
  ASSERT_GT(typed.size(), 1024);
  QStringList filters;
  OnFileDialog([&](QFileDialog& d) {
    filters = d.nameFilters();
    d.setDirectory(QString::fromStdString(dir.path()));
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(typed);
    QMetaObject::invokeMethod(&d, "accept");
  });
  f.click("btn_addFile");
  EXPECT_EQ(filters.join(QLatin1Char('|')).toStdString(), "文本文件(*.doc *.docx *.txt *.DOC *.DOCX *.TXT)");
  EXPECT_EQ(f.window->adapter().rowCount(), names.size());
  EXPECT_TRUE(f.prompts.empty()) << f.lastPromptText();
  ASSERT_TRUE(WaitFor([&] { return f.Probed(static_cast<int>(names.size())); }, 20000));

  f.click("btn_audio");  // clears the list (answered OK)
  OnFileDialog([&](QFileDialog& d) {
    filters = d.nameFilters();
    d.reject();
  });
  f.click("btn_addFile");
  EXPECT_EQ(filters.join(QLatin1Char('|')).toStdString(), "音频文件(*.amr *.mp3 *.wav *.AMR *.MP3 *.WAV)");
  EXPECT_EQ(vlui::AddFilesFilter(true).toStdString(), "音频文件(*.amr *.mp3 *.wav *.AMR *.MP3 *.WAV)");
  EXPECT_EQ(f.window->adapter().rowCount(), 0);
}

// The file dialogs open where they were last used, after a restart too:
// the folder of the files added, and the output folder chosen.
TEST(UiWindow, FileDialogsOpenWhereTheyWereLastUsed) {
  vltest::TempDir dir;
  const std::string settings = dir.file("config.ini");
  vltest::WriteFile(settings, "[App]\n");
  std::filesystem::create_directories(dir.file("texts"));
  std::filesystem::create_directories(dir.file("out"));
  MakeText(dir, "texts/a.txt");
  const QString texts = QString::fromStdString(dir.file("texts")), out = QString::fromStdString(dir.file("out"));
  auto window = [&] {
    return std::make_unique<WindowFixture>(vl::Session::JobsFactory{}, [&](vlui::CMainDlg::Options& o) {
      o.config = vl::LoadAppConfig(settings);
    });
  };
  QString addOpenedIn, outputOpenedIn;
  {
    auto f = window();
    OnFileDialog([&](QFileDialog& d) {
      addOpenedIn = d.directory().absolutePath();
      d.setDirectory(texts);
      d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("\"a.txt\""));
      QMetaObject::invokeMethod(&d, "accept");
    });
    f->click("btn_addFile");
    EXPECT_EQ(f->window->adapter().rowCount(), 1);
    EXPECT_NE(addOpenedIn, texts);
    f->click("custom_folder");
    OnFileDialog([&](QFileDialog& d) {
      d.setDirectory(out);
      QMetaObject::invokeMethod(&d, "accept");
    });
    f->click("btn_selectFolder");
    EXPECT_EQ(f->get<QLineEdit>("edit_outpath")->text(), out + QLatin1Char('/'));
  }
  auto f = window();
  OnFileDialog([&](QFileDialog& d) {
    addOpenedIn = d.directory().absolutePath();
    d.reject();
  });
  f->click("btn_addFile");
  EXPECT_EQ(addOpenedIn, texts);
  // Only the folders were kept: the output choice starts as always.
  EXPECT_TRUE(f->get<QRadioButton>("original_folder")->isChecked());
  f->click("custom_folder");
  OnFileDialog([&](QFileDialog& d) {
    outputOpenedIn = d.directory().absolutePath();
    d.reject();
  });
  f->click("btn_selectFolder");
  EXPECT_EQ(outputOpenedIn, out);
}

TEST(UiWindow, FoldersAddWhatTheyHoldAndSayWhatTheyFiltered) {
  vltest::TempDir dir;
  WindowFixture f;
  const std::string tree = dir.file("tree");
  std::filesystem::create_directories(tree + "/sub");
  std::filesystem::create_directories(tree + "/empty");
  vltest::WriteFile(tree + "/sub/one.txt", "one");
  vltest::WriteFile(tree + "/sub/skip.mp3", "x");
  EXPECT_TRUE(f.window->AddFolder(QString::fromStdString(tree)));
  ASSERT_EQ(f.prompts.size(), 2u);
  EXPECT_EQ(f.prompts[0].line1, "\"" + tree + "/empty\"");
  EXPECT_EQ(f.prompts[0].line2, "此目录下没可支持的格式文件！");
  EXPECT_EQ(f.prompts[1].line1, "\"" + tree + "/sub\"");
  EXPECT_EQ(f.prompts[1].line2, "已过滤掉1个不支持的格式文件！");
  EXPECT_EQ(f.window->adapter().rowCount(), 1);

  // A drop of files: the unsupported ones are counted in one notice.
  vltest::WriteFile(dir.file("x.bin"), "x");
  vltest::WriteFile(dir.file("y.mp3"), "x");
  f.window->OnFileDrop({QString::fromStdString(dir.file("x.bin")), QString::fromStdString(dir.file("y.mp3")),
                        QString::fromStdString(MakeText(dir, "z.txt"))});
  EXPECT_EQ(f.window->adapter().rowCount(), 2);
  EXPECT_EQ(f.prompts.back().line1, "已过滤掉2个不支持的格式文件。");
  EXPECT_EQ(f.prompts.back().mode, 1);
}

// One language on screen: the English window says a count in one sentence
// (never two translated pieces glued), keeps the core's reasons in English,
// and its message box buttons are as wide as their texts; the Chinese
// window says the reasons in Chinese.
TEST(UiWindow, EachWindowSpeaksOneLanguage) {
  {
    WindowFixture chinese;
    EXPECT_EQ(chinese.window->ReasonText("the text is empty").toStdString(), "文本是空的");
  }
  QTranslator english;
  ASSERT_TRUE(english.load(QStringLiteral(":/i18n/vocalith_en.qm")));
  QCoreApplication::installTranslator(&english);
  {
    vltest::TempDir dir;
    WindowFixture f;
    EXPECT_EQ(f.get<QAbstractButton>("btn_start")->text().toStdString(), "Start");
    vltest::WriteFile(dir.file("x.bin"), "x");
    f.window->OnFileDrop({QString::fromStdString(dir.file("x.bin"))});
    EXPECT_EQ(f.lastPromptText(), "|Filtered out 1 unsupported files.||");
    EXPECT_EQ(f.window->ReasonText("the text is empty").toStdString(), "the text is empty");

    vl::TipText ask;
    ask.line1 = "The program must close to download the new version!";
    ask.okText = QCoreApplication::translate("vlui::CMainDlg", "关闭软件更新").toStdString();
    ask.cancelText = "Cancel";
    ask.mode = 2;
    EXPECT_EQ(ask.okText, "Close and update");
    vl::TipText one = ask;  // one button, with a long text of its own
    one.mode = 1;
    one.cancelText = "Download the new version now";
    for (const vl::TipText& tip : {ask, one}) {
      vlui::TipDlg dlg(tip, f.window.get());
      dlg.show();
      for (const char* name : {"btn_dir_ok", "btn_dir_cancel"}) {
        auto* b = dlg.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        if (!b->isVisible()) continue;
        EXPECT_GE(b->width(), b->sizeHint().width()) << name << ": " << b->text().toStdString() << " is clipped";
      }
    }
  }
  QCoreApplication::removeTranslator(&english);
}

TEST(UiWindow, StartHandsOverExactlyThePanelsValues) {
  vltest::TempDir dir;
  WindowFixture f(Recorded());
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(MakeText(dir, "a.txt"))));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 10000));
  f.get<QSlider>("slider_speed")->setValue(7);
  EXPECT_EQ(f.get<QLabel>("win_speed")->text().toStdString(), "7");
  f.click("radio_emotionBoy");
  f.get<QComboBox>("com_audioFormat")->setCurrentIndex(1);
  f.click("custom_folder");
  f.get<QLineEdit>("edit_outpath")->setText(QString::fromStdString(dir.path()));  // typed without a separator
  f.click("btn_start");
  EXPECT_FALSE(f.get("btn_start")->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return !RecordingJobs::last->Seen().empty() && f.get("btn_start")->isEnabled(); }, 10000));
  const auto [code, s] = RecordingJobs::last->Seen().back();
  EXPECT_EQ(code, vl::CommandCode::kConvertList);
  EXPECT_EQ(s.mode, vl::ConversionMode::kTextToSpeech);
  EXPECT_EQ(s.outputKind, vl::FormatCode::kWav);
  EXPECT_EQ(s.speed, "7");
  EXPECT_EQ(s.volume, "4");
  EXPECT_EQ(s.pitch, "4");
  EXPECT_EQ(s.voice, "3");
  EXPECT_EQ(f.window->session().Item(0).outputPath, dir.path() + "/");

  // Reset sends 5; the typed text goes as its own command with the same voice settings.
  f.click("btn_init");
  f.click("btn_text");
  f.get<QTextEdit>("richedit_words")->setPlainText("typed words");
  f.click("btn_start");
  ASSERT_TRUE(WaitFor([&] { return RecordingJobs::last->Seen().size() == 2 && f.get("btn_start")->isEnabled(); }, 10000));
  const auto [code2, s2] = RecordingJobs::last->Seen().back();
  EXPECT_EQ(code2, vl::CommandCode::kConvertText);
  EXPECT_EQ(s2.speed, "5");
  EXPECT_EQ(s2.voice, "0");
  EXPECT_EQ(s2.outputKind, vl::FormatCode::kMp3);
  EXPECT_FALSE(s2.preview);
  EXPECT_EQ(s2.textOutput, dir.path() + "/");
  EXPECT_EQ(RecordingJobs::last->TypedText(), "typed words");
  // In this window's own run folder, never in the temporary folder others share.
  EXPECT_EQ(s2.textSourceFile.rfind(f.window->session().RunFolder(), 0), 0u) << s2.textSourceFile;
  EXPECT_FALSE(f.get("bkgnd_hm")->isVisible());  // the cover went with the command

  // Speech to text hands over the document format and the language.
  f.answers = {vl::kTipOk};
  f.click("btn_audio");
  f.click("format_docx");
  vltest::Tone(dir.file("t.wav"), 1);
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(dir.file("t.wav"))));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 10000));
  f.click("btn_start");
  ASSERT_TRUE(WaitFor([&] { return RecordingJobs::last->Seen().size() == 3 && f.get("btn_start")->isEnabled(); }, 10000));
  const auto [code3, s3] = RecordingJobs::last->Seen().back();
  EXPECT_EQ(s3.mode, vl::ConversionMode::kSpeechToText);
  EXPECT_EQ(s3.outputKind, vl::FormatCode::kDocx);
  EXPECT_EQ(s3.language, "en");

  // The subtitle formats beside the documents.
  const std::pair<const char*, vl::FormatCode> subtitles[] = {{"format_srt", vl::FormatCode::kSrt},
                                                              {"format_vtt", vl::FormatCode::kVtt}};
  for (const auto& [radio, kind] : subtitles) {
    SCOPED_TRACE(radio);
    const size_t seen = RecordingJobs::last->Seen().size();
    f.click(radio);
    f.click("btn_start");
    ASSERT_TRUE(WaitFor([&] { return RecordingJobs::last->Seen().size() == seen + 1 && f.get("btn_start")->isEnabled(); }, 10000));
    const auto [code4, s4] = RecordingJobs::last->Seen().back();
    EXPECT_EQ(code4, vl::CommandCode::kConvertList);
    EXPECT_EQ(s4.mode, vl::ConversionMode::kSpeechToText);
    EXPECT_EQ(s4.outputKind, kind);
  }
}

// No freeze while the sample plays: the click returns with the button
// waiting, the window handles what comes next meanwhile, and the button
// comes back only later, from the loop. A click that held the window for
// the sample would return with the button already back.
TEST(UiWindow, TryListenOnTheEmptyEditorKeepsTheWindowResponsive) {
  WindowFixture f;
  f.click("win_audition");
  EXPECT_FALSE(f.get("win_audition")->isEnabled());
  EXPECT_TRUE(f.window->player().lastStarted().endsWith("/vlwelcome.mp3"));
  std::optional<bool> enabledAtTheNextEvent;
  QTimer::singleShot(0, f.window.get(), [&] { enabledAtTheNextEvent = f.get("win_audition")->isEnabled(); });
  ASSERT_TRUE(WaitFor([&] { return enabledAtTheNextEvent.has_value(); }, kHangGuardMs)) << "hung: no event ran";
  EXPECT_FALSE(*enabledAtTheNextEvent) << "the button came back before the window went on";
  EXPECT_TRUE(WaitFor([&] { return f.get("win_audition")->isEnabled(); }, kHangGuardMs)) << "hung: the button never came back";
}

TEST(UiWindow, ProgressReachesOnlyItsRowAndFailuresShowTheirReason) {
  vltest::TempDir dir;
  WindowFixture f(Recorded());
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(MakeText(dir, "a.txt"))));
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(MakeText(dir, "b.txt"))));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(2); }, 10000));
  QSignalSpy changed(&f.window->adapter(), &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&f.window->adapter(), &QAbstractItemModel::modelReset);
  vlui::QtWindowSink sink(f.window.get(), *f.window);
  std::thread worker([&] {
    sink.OnItemProgress(1, 58);
    sink.OnItemProgress(1, 58);  // the same value: no redraw
    sink.OnItemProgress(-1, 20);
    sink.OnItemProgress(2, 20);  // past the end: ignored
    vl::ItemOutcome bad;
    bad.error = "<b>disk full</b>";
    sink.OnItemDone(0, bad);
  });
  ASSERT_TRUE(WaitFor([&] { return changed.count() >= 2; }, 5000));
  worker.join();
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().column(), vlui::CTestAdapterFix::kProgress);
  EXPECT_EQ(changed[0][1].value<QModelIndex>().column(), vlui::CTestAdapterFix::kProgress);
  EXPECT_EQ(reset.count(), 0);
  auto& a = f.window->adapter();
  EXPECT_EQ(a.data(a.index(1, vlui::CTestAdapterFix::kProgress), Qt::DisplayRole).toString().toStdString(), "58%");
  EXPECT_EQ(a.data(a.index(0, vlui::CTestAdapterFix::kProgress), Qt::DisplayRole).toString().toStdString(), "失败");
  EXPECT_EQ(a.data(a.index(0, vlui::CTestAdapterFix::kProgress), Qt::ToolTipRole).toString().toStdString(),
            "<p>&lt;b&gt;disk full&lt;/b&gt;</p>");
}

// With the program's look: the message box's frame runs round the whole
// box, not only round its button bar.
TEST(UiDialogs, TipDlgFrameRunsRoundTheWholeBox) {
  const QString before = qApp->styleSheet();
  vlui::InstallLook(*qApp);
  vlui::TipDlg dlg(vlui::Notice(QStringLiteral("正在执行转换操作中！"), QStringLiteral("请在转换完成后再执行此操作。")));
  dlg.show();
  const QImage shot = dlg.grab().toImage();
  const QColor frame(QStringLiteral("#b0bec5"));
  const int w = shot.width(), h = shot.height();
  for (const QPoint& at : {QPoint(0, 10), QPoint(0, h / 2), QPoint(w - 1, 10), QPoint(w - 1, h / 2), QPoint(w / 2, 0),
                           QPoint(w / 2, h - 1)})
    EXPECT_EQ(QColor(shot.pixel(at)).name().toStdString(), frame.name().toStdString()) << at.x() << "," << at.y();
  qApp->setStyleSheet(before);
}

// The busy cover's counter reads the same over an empty editor and over a
// page of typed text: nothing beneath shows through it.
TEST(UiDialogs, BusyCounterIsReadableOverTypedText) {
  WindowFixture f;
  auto centre = [&] {
    f.window->ShowBusyOverlay(3, 7);
    QWidget* cover = f.window->findChild<QWidget*>(QStringLiteral("LoadingDlg"));
    QLabel* describe = cover->findChild<QLabel*>(QStringLiteral("text_describe"));
    // The whole window, so what lies beneath the cover is drawn too.
    const QImage shot = f.window->grab().toImage();
    f.window->HideBusyOverlay();
    return shot.copy(QRect(describe->mapTo(f.window.get(), QPoint(0, 0)), describe->size()));
  };
  const QImage empty = centre();
  QString page;
  for (int i = 0; i < 60; ++i) page += QStringLiteral("打字的内容 typed words over the whole editor ");
  f.get<QTextEdit>("richedit_words")->setPlainText(page);
  const QImage typed = centre();
  EXPECT_TRUE(empty == typed) << "the typed text shows through the cover's line";
}

// A hand-over while a question is open brings the window up with the
// question still above it, to be answered.
TEST(UiWindow, AHandOverKeepsAnOpenDialogAboveTheWindow) {
  WindowFixture f({}, [](vlui::CMainDlg::Options& o) { o.prompt = nullptr; });  // the real message box
  QWidget* activeAfter = nullptr;
  QWidget* question = nullptr;
  QTimer::singleShot(0, f.window.get(), [&] {
    question = QApplication::activeModalWidget();
    f.window->BringToFront();
    // The activations asked for are delivered together, as events.
    WaitFor([] { return QApplication::activeWindow() != nullptr; }, kHangGuardMs);
    activeAfter = QApplication::activeWindow();
    if (question) static_cast<QDialog*>(question)->reject();
  });
  f.click("btn_qq");  // no account: a notice, shown modal
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(activeAfter, question) << "the window came up over the open question";
}

// The support link without an account says so instead of doing nothing.
TEST(UiWindow, SupportLinkWithoutAnAccountSaysSo) {
  WindowFixture f;  // no account from the update service
  f.click("btn_qq");
  EXPECT_EQ(f.lastPromptText(), "|暂时没有客服QQ账号。|请通过官方网站或微信客服联系我们。|");
}

TEST(UiDialogs, TipDlgModesAndResults) {
  struct Case {
    int mode;
    const char* click;
    int result;
  };
  for (const Case& c : {Case{1, "btn_dir_cancel", 2}, Case{1, "btn_close", 8}, Case{2, "btn_dir_ok", 1},
                        Case{2, "btn_dir_cancel", 2}, Case{2, "btn_close", 8}}) {
    vl::TipText t;
    t.headline = "h";
    t.line1 = "<i>path</i>";
    t.okText = "确定";
    t.cancelText = "取消";
    t.title = "提示";
    t.mode = c.mode;
    vlui::TipDlg dlg(t);
    EXPECT_EQ(dlg.size(), QSize(320, 220));
    auto* ok = dlg.findChild<QPushButton*>("btn_dir_ok");
    auto* cancel = dlg.findChild<QPushButton*>("btn_dir_cancel");
    EXPECT_EQ(dlg.findChild<QLabel*>("flush_str1")->textFormat(), Qt::PlainText);
    EXPECT_EQ(dlg.findChild<QLabel*>("title_name")->text().toStdString(), "提示");
    QTimer::singleShot(0, &dlg, [&] {
      EXPECT_EQ(ok->isVisible(), c.mode != 1);
      EXPECT_EQ(cancel->size(), c.mode == 1 ? QSize(60, 30) : QSize(100, 30));
      dlg.findChild<QPushButton*>(c.click)->click();
    });
    EXPECT_EQ(dlg.exec(), c.result) << c.mode << " " << c.click;
  }
}

// Lines that say n things, one a line: long update notes.
std::string Notes(int n) {
  std::string notes;
  for (int i = 1; i <= n; ++i)
    notes += (i > 1 ? "\n" : "") + std::to_string(i) + "、修复了在某些情况下转换长音频文件时进度条停止不动的问题；";
  return notes;
}

// However long its text, a tip shows all of it: a short one keeps the usual
// box, a longer one grows up to 60% of the screen, and only past that does
// its text scroll.
TEST(UiDialogs, TipDlgGrowsWithItsTextAndScrollsOnlyPastItsLimit) {
  const std::string longError =
      "the speech service did not synthesise the text: the service refused the API key or secret key; "
      "check APIKey and SecretKey in /home/someone/.local/share/Vocalith/config.ini and try again. ";
  struct Case {
    const char* name;
    std::string line1;
    bool usualSize;
    bool scrolls;         // down
    bool scrollsAcross;   // only for a word wider than the box may grow
  } cases[] = {
      {"short notice", "正在执行转换操作中！", true, false, false},
      {"long error", longError + longError + longError, false, false, false},
      {"ten update notes", Notes(10), false, false, false},
      {"two hundred update notes", Notes(200), false, true, false},
      {"an unbroken path", "/home/someone/recordings/" + std::string(50, 'x') + ".wav", false, false, false},
      {"an unbroken path wider than the screen", "/home/someone/" + std::string(400, 'x') + ".wav", false, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vl::TipText t = vlui::Notice(QString::fromStdString(c.line1), QStringLiteral("请稍后重试。"));
    t.headline = "转换失败：";
    vlui::TipDlg dlg(t);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QApplication::processEvents();
    const QSize room = dlg.screen()->availableGeometry().size();
    EXPECT_LE(dlg.width(), std::max(320, int(room.width() * 0.6)));
    EXPECT_LE(dlg.height(), std::max(220, int(room.height() * 0.6)));
    EXPECT_EQ(dlg.size() == QSize(320, 220), c.usualSize);
    auto* scroll = dlg.findChild<QScrollArea*>("tip_scroll");
    QWidget* body = scroll->widget();
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.scrolls);
    EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), c.scrollsAcross);
    // No line is squeezed: each label has the room its wrapped text needs,
    // and without a scroll bar the whole text lies inside the visible area.
    for (const char* name : {"pro_text", "flush_str1", "flush_str2"}) {
      auto* label = dlg.findChild<QLabel*>(name);
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
      EXPECT_GE(label->width(), label->minimumSizeHint().width()) << name;
    }
    EXPECT_GE(body->height(), body->heightForWidth(body->width()));
    if (!c.scrolls && !c.scrollsAcross) {
      EXPECT_TRUE(scroll->viewport()->rect().contains(QRect(body->pos(), body->size())));
    }
    if (c.scrolls) {
      EXPECT_EQ(dlg.height(), std::max(220, int(room.height() * 0.6)));
    }
    if (c.scrollsAcross) {
      EXPECT_EQ(dlg.width(), std::max(320, int(room.width() * 0.6)));
    }
    dlg.hide();
  }
}

TEST(UiDialogs, WorkerNoticeBlocksOnlyThatWorker) {
  QWidget owner;
  vlui::QtPrompter prompter(&owner);
  std::atomic<int> answer{-1};
  vl::TipText t = vlui::Notice("worker notice");
  // The dialog runs its own loop on the GUI thread; a timer there answers it
  // once it has seen that the worker still waits and the GUI still runs.
  int ticks = 0;
  bool waitedWhileShown = false;
  QTimer answerer;
  answerer.setInterval(20);
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<vlui::TipDlg*>(w);
      if (!d || !d->isVisible()) continue;
      if (++ticks < 5) return;
      waitedWhileShown = answer.load() == -1;
      d->findChild<QPushButton*>("btn_dir_cancel")->click();
      return;
    }
  });
  answerer.start();
  std::thread worker([&] { answer = prompter.ShowTip(t); });
  ASSERT_TRUE(WaitFor([&] { return answer.load() != -1; }, 10000));
  worker.join();
  answerer.stop();
  EXPECT_TRUE(waitedWhileShown);
  EXPECT_GE(ticks, 5);
  EXPECT_EQ(answer.load(), vl::kTipCancel);

  // After the close, notices answer "closed" at once and never wait.
  prompter.Close();
  std::thread late([&] { answer = prompter.ShowTip(t); });
  late.join();
  EXPECT_EQ(answer.load(), vl::kTipClosed);
}

TEST(UiWindow, CloseDuringAJobAsksThenStopsAndWaitsForTheWorker) {
  vltest::TempDir dir;
  RecordingJobs::hold = true;
  RecordingJobs::sawStop = false;
  WindowFixture f(Recorded());
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(MakeText(dir, "a.txt"))));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 10000));
  f.click("btn_start");
  ASSERT_TRUE(WaitFor([&] { return !RecordingJobs::last->Seen().empty(); }, 5000));  // the job has begun
  WaitFor([] { return false; }, 100);  // the worker is sending progress meanwhile

  f.answers = {vl::kTipCancel};
  EXPECT_FALSE(f.window->RequestClose());
  EXPECT_EQ(f.lastPromptText(), "|软件正处于转换状态，|是否立即退出？|");
  EXPECT_TRUE(f.window->isVisible());
  EXPECT_GT(f.window->session().ActiveCommandCount(), 0);

  // The held job ends only when stopped. Without the stop the window's own
  // wait for its workers runs out and it closes with the job still running
  // and the rows (whose files a worker may use) still there.
  EXPECT_TRUE(f.window->RequestClose());  // OK
  EXPECT_TRUE(RecordingJobs::sawStop.load()) << "the job was never asked to stop";
  EXPECT_EQ(f.window->session().ActiveCommandCount(), 0);
  EXPECT_EQ(f.window->session().ItemCount(), 0) << "the close gave up waiting for the worker";
  EXPECT_FALSE(f.window->isVisible());
  RecordingJobs::hold = false;
}

// A job slow to end after the stop: the window goes on painting while it
// waits, its cover says what it waits for, and the close completes once
// the worker has ended. A wait that held the window would run no event
// before the job ended, and this one ends only from an event.
TEST(UiWindow, CloseWaitsForASlowWorkerWithoutHoldingTheWindow) {
  vltest::TempDir dir;
  RecordingJobs::hold = true;
  RecordingJobs::holdAfterStop = true;
  RecordingJobs::sawStop = false;
  WindowFixture f(Recorded());
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(MakeText(dir, "a.txt"))));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 10000));
  f.click("btn_start");
  ASSERT_TRUE(WaitFor([&] { return !RecordingJobs::last->Seen().empty(); }, kHangGuardMs));

  bool ranDuringTheWait = false, coverShown = false, windowShown = false;
  QString coverText;
  QTimer::singleShot(0, f.window.get(), [&] {
    ranDuringTheWait = true;
    QWidget* cover = f.window->findChild<QWidget*>(QStringLiteral("LoadingDlg"));
    coverShown = cover && cover->isVisible();
    windowShown = f.window->isVisible();
    if (cover) coverText = cover->findChild<QLabel*>(QStringLiteral("text_describe"))->text();
    RecordingJobs::holdAfterStop = false;  // the worker may end now
  });
  f.answers = {vl::kTipOk};
  EXPECT_TRUE(f.window->RequestClose());
  RecordingJobs::holdAfterStop = false;
  RecordingJobs::hold = false;
  EXPECT_TRUE(ranDuringTheWait) << "the window ran no event while it waited";
  EXPECT_TRUE(coverShown);
  EXPECT_TRUE(windowShown);
  EXPECT_TRUE(coverText.startsWith(QStringLiteral("正在结束转换"))) << coverText.toStdString();
  EXPECT_TRUE(RecordingJobs::sawStop.load());
  EXPECT_EQ(f.window->session().ActiveCommandCount(), 0);
  EXPECT_EQ(f.window->session().ItemCount(), 0) << "the close gave up waiting for the worker";
  EXPECT_FALSE(f.window->isVisible());
}

// Try-listen marks the row's copy as a preview (whose progress is not
// shown); the row's later conversion must show its progress again.
TEST(UiWindow, ARowConvertedAfterItsTryListenShowsItsProgress) {
  vltest::TempDir dir;
  std::string words;
  for (int i = 0; i < 6; ++i) words += "This sentence is one of several in the text. ";
  vltest::WriteFile(dir.file("story.txt"), words + "\n");
  WindowFixture f;  // the real jobs and the local engine
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(dir.file("story.txt"))));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 20000));

  f.click("win_audition");
  EXPECT_FALSE(f.get("btn_start")->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return f.get("btn_start")->isEnabled(); }, 60000));
  const vl::FileItem previewed = f.window->session().Item(0);
  ASSERT_FALSE(previewed.previewPath.empty()) << f.lastPromptText();
  EXPECT_EQ(previewed.previewPath.rfind(f.window->session().RunFolder(), 0), 0u) << previewed.previewPath;
  EXPECT_TRUE(std::filesystem::exists(previewed.previewPath));
  EXPECT_EQ(f.window->player().lastStarted().toStdString(), previewed.previewPath);
  EXPECT_FALSE(previewed.previewItem);

  // What the row shows while the conversion runs, seen as each change lands.
  std::vector<double> shown;
  auto& adapter = f.window->adapter();
  QObject::connect(&adapter, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex&) {
    if (from.row() == 0) shown.push_back(adapter.Row(0).progress);
  });
  f.click("btn_start");
  ASSERT_TRUE(WaitFor([&] { return adapter.Row(0).progress >= 1.0 && f.get("btn_start")->isEnabled(); }, 120000))
      << f.lastPromptText();
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](double p) { return p > 0.0 && p < 1.0; }))
      << shown.size() << " changes, none between 0 and 100 %";
  EXPECT_TRUE(std::filesystem::exists(dir.file("story.mp3")));
}

// A found update closes the window for the updater only through the close
// request: during a job it asks first, and declining keeps the job going.
TEST(UiWindow, UpdateDuringAJobGoesThroughTheCloseRequest) {
  struct Entry {
    const char* name;
    std::function<void(WindowFixture&)> open;
  };
  const Entry entries[] = {
      {"menu item", [](WindowFixture& f) {
         QTimer::singleShot(50, [] {
           auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
           ASSERT_NE(menu, nullptr);
           ASSERT_FALSE(menu->actions().isEmpty());
           menu->setActiveAction(menu->actions().front());
           QTest::keyClick(menu, Qt::Key_Return);
         });
         f.click("btn_menu");
       }},
      {"update button", [](WindowFixture& f) { f.click("btn_update"); }},
  };
  for (const Entry& e : entries) {
    for (const bool quit : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (quit ? ", quit" : ", stay"));
      vltest::TempDir dir;
      RecordingJobs::hold = true;
      RecordingJobs::sawStop = false;
      WindowFixture f(Recorded(), [](vlui::CMainDlg::Options& o) {
        o.update.newer = true;
        o.update.currentVersion = "2.2.4";
        o.update.versionInfo = "2.3.0";
      });
      ASSERT_TRUE(f.window->AddFile(QString::fromStdString(MakeText(dir, "a.txt"))));
      ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 10000));
      f.click("btn_start");
      // The job itself has begun (not only been queued).
      ASSERT_TRUE(WaitFor([&] { return !RecordingJobs::last->Seen().empty(); }, 5000));

      f.answers = {vl::kTipOk, quit ? vl::kTipOk : vl::kTipCancel};
      e.open(f);
      ASSERT_EQ(f.prompts.size(), 2u);
      EXPECT_EQ(f.lastPromptText(), "|软件正处于转换状态，|是否立即退出？|");
      if (!quit) {
        EXPECT_TRUE(f.window->isVisible());
        EXPECT_TRUE(f.window->session().Running());
        EXPECT_GT(f.window->session().ActiveCommandCount(), 0);
        EXPECT_TRUE(f.started.empty());
        EXPECT_FALSE(RecordingJobs::sawStop.load());
      } else {
        EXPECT_FALSE(f.window->isVisible());
        EXPECT_TRUE(RecordingJobs::sawStop.load());
        EXPECT_EQ(f.window->session().ActiveCommandCount(), 0);
        ASSERT_EQ(f.started.size(), 1u);
        EXPECT_TRUE(f.started[0][0].endsWith(QStringLiteral("/AutoUpdate")));
        EXPECT_EQ(f.started[0].mid(1), (QStringList{QStringLiteral("2.2.4"), QStringLiteral("2.3.0")}));
      }
      RecordingJobs::hold = false;
    }
  }
}

TEST(UiParts, AdapterShowsRoundedPercentAndRedrawsOnlyOnChange) {
  vlui::CTestAdapterFix a;
  vlui::ListRow row;
  row.key = "k";
  a.AddRow(row);
  QSignalSpy changed(&a, &QAbstractItemModel::dataChanged);
  a.SetProgress(0, 0.58);
  a.SetProgress(0, 0.58);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(vlui::CTestAdapterFix::PercentOf(0.58), 58);
  EXPECT_EQ(vlui::CTestAdapterFix::PercentOf(0.29), 29);
  EXPECT_EQ(vlui::CTestAdapterFix::PercentOf(1.0), 100);
  a.SetProgress(5, 0.1);  // no such row
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(a.RemoveClicked(0));  // no listener: nothing happens
  EXPECT_EQ(a.rowCount(), 1);
}

TEST(UiParts, SupportChatLinkTakesDigitsOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"12345678", "tencent://message/?uin=12345678&Site=&Menu=yes"},
      {"", ""},
      {"123&Menu=no", ""},
      {"12 34", ""},
      {"１２３", ""},
      {"123456789012345678901", ""}};
  for (const auto& [account, link] : cases)
    EXPECT_EQ(vlui::SupportChatLink(account).toStdString(), link) << account;
}

// Without an audio device the media backend, whose start can stall on a
// machine without sound, is never loaded: each call only records its file.
// The try-listen bubble showing now, else "".
QString ListenBubble() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* tip = qobject_cast<vlui::CTipWnd*>(w); tip && tip->isVisible())
      return tip->findChild<QLabel*>(QStringLiteral("txt_tip"))->text();
  return {};
}

// Without a sound output each way of listening says so, instead of a
// "loading" bubble and then silence.
TEST(UiWindow, TryListenWithoutAnAudioDeviceSaysSo) {
  ASSERT_FALSE(vlui::PreviewPlayer().HasAudioDevice()) << "this case needs a machine without sound output";
  const std::string noDevice = "没有可用的音频输出设备，无法试听。";
  struct Case {
    const char* what;
    std::function<void(WindowFixture&, const vltest::TempDir&)> prepare;
  } cases[] = {
      {"the sample", [](WindowFixture&, const vltest::TempDir&) {}},
      {"typed text",
       [](WindowFixture& f, const vltest::TempDir&) {
         f.get<QTextEdit>("richedit_words")->setPlainText(QStringLiteral("Listen to this."));
       }},
      {"a listed file",
       [](WindowFixture& f, const vltest::TempDir& dir) {
         ASSERT_TRUE(f.window->AddFile(QString::fromStdString(MakeText(dir, "a.txt"))));
         ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, kHangGuardMs));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vltest::TempDir dir;
    WindowFixture f;
    c.prepare(f, dir);
    f.click("win_audition");
    ASSERT_TRUE(WaitFor([&] { return f.get("btn_start")->isEnabled() && ListenBubble().toStdString() == noDevice; },
                        kHangGuardMs))
        << ListenBubble().toStdString();
  }
}

// The bubble is drawn alone: its corners and the space beside its tail are
// clear, not a grey box round it, and the window is cut to its shape.
TEST(UiParts, TryListenBubbleHasNoBoxRoundIt) {
  vlui::CTipWnd* tip = vlui::CTipWnd::Show(300, 300, vlui::CTipWnd::kBottomLeft, QStringLiteral("音频文件加载中，请稍等..."));
  const QImage shot = tip->grab().toImage();
  const QRect r = tip->rect();
  for (const QPoint& outside : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight() - QPoint(2, 2)}) {
    EXPECT_EQ(qAlpha(shot.pixel(outside)), 0) << outside.x() << "," << outside.y();
    EXPECT_FALSE(tip->mask().contains(outside)) << outside.x() << "," << outside.y();
  }
  EXPECT_EQ(qAlpha(shot.pixel(r.center())), 255);
  EXPECT_TRUE(tip->mask().contains(r.center()));
  tip->close();
}

// Qt's own dialogs (file choosers, standard buttons) speak the Chinese
// window's language; the English window keeps Qt's English.
TEST(UiParts, QtsOwnTextsFollowTheChineseWindow) {
  QTranslator chinese;
  ASSERT_TRUE(vlui::InstallToolkitTranslation(chinese, QLocale(QLocale::Chinese, QLocale::China)))
      << "Qt's Chinese translations are missing (qt6-translations-l10n)";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "取消");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open").toStdString(), "打开");
  QCoreApplication::removeTranslator(&chinese);
  QTranslator english;
  EXPECT_FALSE(vlui::InstallToolkitTranslation(english, QLocale(QLocale::English, QLocale::UnitedStates)));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Cancel");
}

TEST(UiParts, PlaybackWithoutAudioDeviceIsSilentAndQuick) {
  vlui::PreviewPlayer player;
  ASSERT_FALSE(player.HasAudioDevice()) << "this case needs a machine without sound output";
  vltest::TempDir dir;
  vltest::Tone(dir.file("t.wav"), 1);
  const QString wav = QString::fromStdString(dir.file("t.wav"));
  const QString missing = QString::fromStdString(dir.file("missing.mp3"));
  player.PlayPreviewFile(wav);
  EXPECT_EQ(player.lastStarted(), wav);
  player.PlaySample(missing, 100);
  EXPECT_EQ(player.lastStarted(), missing);
  player.PlayPreviewFile(QString());
  EXPECT_EQ(player.lastStarted(), QString());
  WaitFor([] { return false; }, 300);  // the sample's cut comes and goes
  player.Stop();
  EXPECT_EQ(player.findChild<QMediaPlayer*>(), nullptr) << "the media backend was loaded";
  EXPECT_EQ(player.findChild<QAudioOutput*>(), nullptr);
}

}  // namespace
