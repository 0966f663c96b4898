// The speech models dialog, offscreen, against the loopback hub: the states
// it lists, a download to the end, Cancel and the resume after it, closing
// mid-download (the dialog and the window), failures in plain words, and
// Remove's question.
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/models/file_download.h"
#include "engine/models/model_store.h"
#include "support/files.h"
#include "support/paths.h"
#include "tests/common/test_support.h"
#include "tests/engine/models/fake_hub.h"
#include "tests/ui/ui_fixture.h"
#include "ui/models_dlg.h"

namespace {

// GoogleTest owns this environment and runs its SetUp before the first test, so the QApplication
// exists before a fixture creates a widget.
const auto* kQt = ::testing::AddGlobalTestEnvironment(new vltest::QtAppEnvironment(false));

using vltest::WaitFor;

const char kTiny[] = "whisper-tiny";
const char kTinyRepo[] = "openai/whisper-tiny";
const char kWeights[] = "model.safetensors";

// A size of 0 counts as existing; only a negative size means that no regular file is there.
bool Exists(const std::string& path) { return vl::RegularFileBytes(path) >= 0; }

// The weights of whisper-tiny, `bytes` long, trickling at `rate` bytes a
// second (0: at once), so a test can act while they come.
void SlowWeights(vltest::FakeHub& hub, size_t bytes, int rate) {
  vltest::HubFile f;
  f.large = true;
  f.content = vltest::PatternBytes(bytes, 7);
  f.bytesPerSecond = rate;
  hub.Put(kTinyRepo, kWeights, f);
}

// One file of a hub model changed in place (Put, so the hub's lock covers it).
void Spoil(vltest::FakeHub& hub, const char* file, void (*spoil)(vltest::HubFile&)) {
  vltest::HubFile f = hub.File(kTinyRepo, file);
  // The callback is a plain function pointer, so the lambdas handed in cannot capture. It edits a
  // copy, which the hub serves only after Put.
  spoil(f);
  hub.Put(kTinyRepo, file, f);
}

// Hub, temporary folder, store and dialog of one test. Members are built in the order they stand:
// folder needs dir, and store needs folder and hub. They are destroyed in reverse, so owned takes
// its dialog down while answers, asked, the folder and the hub are still there. A test prepares
// hub and disk, calls Open() or points dlg at a window's dialog, and then works the widgets by
// object name.
struct ModelsFixture {
  vltest::FakeHub hub;
  vltest::TempDir dir;
  std::string folder = dir.path() + "/models";
  // The hub's made-up files with their sizes and digests, as the built-in
  // catalogue knows the real ones'.
  vl::ModelStore store{folder, hub.endpoint(), hub.Catalogue()};
  std::vector<vl::TipText> asked;
  std::deque<int> answers;  // popped per question; OK when empty
  std::unique_ptr<vlui::ModelsDlg> owned;
  vlui::ModelsDlg* dlg = nullptr;  // the one under test: Open()'s or a window's

  ModelsFixture() { hub.PutModel(kTiny); }

  void Open(const std::string& endpoint = "") {
    vlui::ModelsDlg::Options o;
    o.folder = folder;
    o.endpoint = endpoint.empty() ? hub.endpoint() : endpoint;
    o.catalogue = &hub.Catalogue();
    // The prompt works on asked and answers themselves, so a test may queue answers after Open().
    o.prompt = vltest::ScriptedPrompt(asked, answers);
    owned = std::make_unique<vlui::ModelsDlg>(o);
    dlg = owned.get();
    dlg->show();
  }

  template <class T = QWidget>
  T* get(const char* name) const {
    // Searches the whole child tree and gives null when name or type does not match. The helpers
    // below dereference the result at once, so the names used here must equal the dialog's object
    // names.
    return dlg->findChild<T*>(QString::fromLatin1(name));
  }
  QTableWidget* table() const { return get<QTableWidget>("tbl_models"); }
  int RowOf(const std::string& model) const {
    for (int r = 0; r < table()->rowCount(); ++r)
      if (table()->item(r, 0)->text().toStdString() == model) return r;
    return -1;
  }
  // The columns are 0 name, 1 purpose, 2 languages, 3 size and 4 state. An unlisted model gives
  // row -1 and thus a null item, which State would dereference, so pass listed names only.
  QTableWidgetItem* Cell(const std::string& model, int column) const { return table()->item(RowOf(model), column); }
  std::string State(const std::string& model) const { return Cell(model, 4)->text().toStdString(); }
  void Select(const std::string& model) { table()->selectRow(RowOf(model)); }
  bool Enabled(const char* button) const { return get<QPushButton>(button)->isEnabled(); }
  // QPushButton::click does nothing on a disabled button, so a test that clicks too early sees no
  // effect rather than an error.
  void click(const char* button) { get<QPushButton>(button)->click(); }
  std::string Message() const { return get<QLabel>("txt_models_message")->text().toStdString(); }
  bool Problem() const { return get<QLabel>("txt_models_message")->property("problem").toBool(); }
  // Pumps events while it waits, so the dialog's own updates arrive. It is also true at once if no
  // download started, hence the checks of state or message that follow it in the tests.
  bool Finished(int ms = 30000) const { return WaitFor([this] { return !dlg->downloading(); }, ms); }

  std::string ModelFile(const std::string& model, const std::string& file) const {
    return vl::JoinPath(store.ModelFolder(model), file);
  }
  // Negative while there is no part file, so PartReaches keeps waiting until the download has
  // created one.
  int64_t PartBytes() const { return vl::RegularFileBytes(vl::PartPathOf(ModelFile(kTiny, kWeights))); }
  // Until the weights' part file holds at least `bytes`.
  bool PartReaches(int64_t bytes) const { return WaitFor([&] { return PartBytes() >= bytes; }, 30000); }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(UiModels, ListShowsEachModelsStateAndWhatItIs) {
  ModelsFixture f;
  ASSERT_TRUE(f.store.Pull(kTiny, nullptr, nullptr).ok());
  // A cut download of a voice, and a voice whose settings file has the wrong size.
  const std::string john = f.ModelFile("en_US-john-medium", "en_US-john-medium.onnx");
  ASSERT_TRUE(vl::MakeFolderTree(vl::FolderOf(john)));
  vltest::WriteFile(vl::PartPathOf(john), std::string(1000, 'x'));
  const std::string cori = f.ModelFile("en_GB-cori-high", "en_GB-cori-high.onnx.json");
  ASSERT_TRUE(vl::MakeFolderTree(vl::FolderOf(cori)));
  vltest::WriteFile(cori, "{}");
  f.Open();

  // The dialog was given the hub's catalogue, yet its rows are compared with the built-in one:
  // both must list the same models.
  ASSERT_EQ(f.table()->rowCount(), static_cast<int>(vl::ModelCatalogue().size()));
  for (const vl::ModelEntry& e : vl::ModelCatalogue()) EXPECT_GE(f.RowOf(e.name), 0) << e.name;
  EXPECT_EQ(f.State(kTiny), "已安装");
  EXPECT_EQ(f.State("en_US-john-medium"), "部分下载（" + vl::FormatFileSize(1000) + "）");
  EXPECT_EQ(f.State("en_GB-cori-high"), "已损坏");
  EXPECT_EQ(f.State("whisper-base"), "未安装");
  EXPECT_EQ(f.Cell(kTiny, 1)->text().toStdString(), "语音转文字");
  EXPECT_EQ(f.Cell(kTiny, 2)->text().toStdString(), "中文, 英文");
  EXPECT_EQ(f.Cell("en_US-john-medium", 1)->text().toStdString(), "文字转语音");
  EXPECT_EQ(f.Cell("en_US-john-medium", 2)->text().toStdString(), "英文");
  const vl::ModelEntry& base = *vl::FindCatalogueEntry("whisper-base");
  EXPECT_EQ(f.Cell("whisper-base", 3)->text().toStdString(), vl::FormatFileSize(static_cast<int64_t>(base.TotalBytes())));

  // What is not installed says what the engine would say, with the command.
  const std::vector<std::pair<std::string, std::string>> tips = {
      {"whisper-base", "model whisper-base is not installed; run: vocalith-cli models pull whisper-base"},
      {"en_US-john-medium", "only partly downloaded; run: vocalith-cli models pull en_US-john-medium"},
      {"en_GB-cori-high", "is damaged (en_GB-cori-high.onnx.json has 2 bytes where 4963 were expected)"},
  };
  for (const auto& [model, words] : tips) EXPECT_TRUE(Has(f.Cell(model, 4)->toolTip().toStdString(), words)) << model;
  EXPECT_EQ(f.Cell(kTiny, 4)->toolTip(), QString());

  EXPECT_TRUE(Has(f.get<QLabel>("txt_models_folder")->text().toStdString(), f.folder));
  EXPECT_TRUE(Has(f.get<QLabel>("txt_models_note")->text().toStdString(), "立即生效"));
  EXPECT_FALSE(f.get("win_download")->isVisible());
  // Download is offered for whatever is not whole, Remove for whatever has bytes on disk. A
  // partial or damaged model therefore has both, an installed or a missing one just one of them.
  struct Buttons {
    const char* model;
    bool download, remove;
  } buttons[] = {{kTiny, false, true}, {"whisper-base", true, false}, {"en_US-john-medium", true, true},
                 {"en_GB-cori-high", true, true}};
  for (const Buttons& b : buttons) {
    SCOPED_TRACE(b.model);
    f.Select(b.model);
    EXPECT_EQ(f.Enabled("btn_download"), b.download);
    EXPECT_EQ(f.Enabled("btn_remove_model"), b.remove);
    EXPECT_FALSE(f.Enabled("btn_cancel_download"));
  }
}

TEST(UiModels, DownloadCompletesAndTheRowShowsInstalled) {
  ModelsFixture f;
  f.Open();
  f.Select(kTiny);
  f.click("btn_download");
  // No wait stands between the click and these checks, so the click itself must have marked the
  // row, shown the progress and locked the buttons.
  EXPECT_TRUE(f.get("win_download")->isVisible());
  EXPECT_EQ(f.State(kTiny), "下载中");
  EXPECT_FALSE(f.Enabled("btn_download"));
  EXPECT_FALSE(f.Enabled("btn_remove_model"));
  ASSERT_TRUE(f.Finished());

  EXPECT_EQ(f.State(kTiny), "已安装");
  EXPECT_FALSE(f.get("win_download")->isVisible());
  EXPECT_TRUE(Has(f.Message(), "whisper-tiny 已下载并校验完毕，现在就可以使用")) << f.Message();
  EXPECT_FALSE(f.Problem());
  EXPECT_FALSE(f.Enabled("btn_download"));
  EXPECT_TRUE(f.Enabled("btn_remove_model"));
  for (const vl::ModelFileEntry& file : vl::FindCatalogueEntry(kTiny)->files)
    EXPECT_EQ(vltest::ReadFile(f.ModelFile(kTiny, file.name)), f.hub.File(kTinyRepo, file.name).content) << file.name;
  for (const std::string& name : vltest::FilesIn(f.store.ModelFolder(kTiny)))
    EXPECT_FALSE(Has(name, ".part")) << name;
  std::string why;
  EXPECT_EQ(f.store.FindModel(kTiny, &why), f.store.ModelFolder(kTiny)) << why;
}

TEST(UiModels, CancelKeepsOnlyThePartAndALaterDownloadResumesIt) {
  ModelsFixture f;
  // At 400000 bytes a second the 2000000 bytes take about 5 seconds, so a cancel after the first
  // 100000 lands well inside the transfer.
  SlowWeights(f.hub, 2000000, 400000);
  f.Open();
  f.Select(kTiny);
  f.click("btn_download");
  ASSERT_TRUE(f.PartReaches(100000));
  auto* bar = f.get<QProgressBar>("bar_download");
  // The bar is fed through the dialog and can lag behind the file on disk, so it gets a wait of
  // its own.
  ASSERT_TRUE(WaitFor([&] { return bar->value() > 0; }, 10000));
  EXPECT_TRUE(Has(bar->text().toStdString(), "%）")) << bar->text().toStdString();
  EXPECT_TRUE(Has(bar->text().toStdString(), " / ")) << bar->text().toStdString();
  EXPECT_TRUE(f.Enabled("btn_cancel_download"));

  f.click("btn_cancel_download");
  EXPECT_FALSE(f.Enabled("btn_cancel_download"));
  // Checked right after the click, before a wait: the stop is announced at once, and Finished()
  // then waits for it to take effect.
  EXPECT_EQ(bar->text().toStdString(), "正在停止…");
  ASSERT_TRUE(f.Finished());
  const std::string weights = f.ModelFile(kTiny, kWeights);
  EXPECT_FALSE(Exists(weights));
  const int64_t kept = f.PartBytes();
  EXPECT_GE(kept, 100000);
  EXPECT_LT(kept, 2000000);
  // bytesPresent is the store's count for the whole entry, not for the weights alone, so the label
  // is compared with it and not with kept.
  const uint64_t present = f.store.StatusOf(*vl::FindCatalogueEntry(kTiny)).bytesPresent;
  EXPECT_EQ(f.State(kTiny), "部分下载（" + vl::FormatFileSize(static_cast<int64_t>(present)) + "）");
  EXPECT_TRUE(Has(f.Message(), "的下载已停止")) << f.Message();
  EXPECT_FALSE(f.Problem());
  EXPECT_TRUE(f.Enabled("btn_download"));

  // Same length and pattern as before, now unthrottled, so the kept bytes are still the start of
  // the file and only the rest is due.
  SlowWeights(f.hub, 2000000, 0);
  f.hub.ClearRequests();
  f.click("btn_download");
  ASSERT_TRUE(f.Finished());
  EXPECT_EQ(f.State(kTiny), "已安装") << f.Message();
  const auto gets = f.hub.Gets(kWeights);
  ASSERT_EQ(gets.size(), 1u);
  // With 120000 bytes kept, for example, the single request must carry "bytes=120000-": offsets
  // count from 0, so that is the first byte still lacking, up to the end.
  EXPECT_EQ(gets[0].range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(vltest::ReadFile(weights), f.hub.File(kTinyRepo, kWeights).content);
}

// Closing stops the download before it returns: no thread writes on, and
// only the resumable part is left.
TEST(UiModels, ClosingTheDialogOrTheWindowMidDownloadStopsIt) {
  enum Close { kDialog, kWindowClosed, kWindowDestroyed };
  for (const Close how : {kDialog, kWindowClosed, kWindowDestroyed}) {
    SCOPED_TRACE(how == kDialog ? "dialog" : how == kWindowClosed ? "window closed" : "menu, window destroyed");
    ModelsFixture f;
    SlowWeights(f.hub, 2000000, 200000);
    // Declared after f, so it goes first even when a failed ASSERT leaves the loop body: its
    // options refer to f's hub.
    std::unique_ptr<vltest::WindowFixture> w;
    // Turns null by itself when the window destroys the dialog, which the check after the close
    // relies on.
    QPointer<vlui::ModelsDlg> opened;
    if (how == kDialog) {
      f.Open();
    } else {
      // The window's dialog fetches from $HF_ENDPOINT into the engine's models folder.
      setenv("HF_ENDPOINT", f.hub.endpoint().c_str(), 1);
      w = std::make_unique<vltest::WindowFixture>(vl::Session::JobsFactory{}, [&](vlui::CMainDlg::Options& o) {
        o.config = vl::LoadAppConfig("");
        o.config->modelsFolder = f.folder;
        o.modelCatalogue = [&f]() -> const std::vector<vl::ModelEntry>& { return f.hub.Catalogue(); };
      });
      // From the settings column, or from the menu.
      if (how == kWindowClosed) {
        w->click("btn_models");
      } else {
        // Set up before the click because the menu holds that call until it is closed. The timer
        // fires from the menu's own event loop 50 ms later and picks the entry by its text. A
        // failed ASSERT in the lambda leaves just the lambda, not the test.
        QTimer::singleShot(50, [] {
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          ASSERT_NE(menu, nullptr);
          for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("语音模型…")) menu->setActiveAction(a);
          QTest::keyClick(menu, Qt::Key_Return);
        });
        w->click("btn_menu");
      }
      // The dialog must have read the address by now. It is unset here so that later tests do not
      // inherit this hub.
      unsetenv("HF_ENDPOINT");
      opened = w->window->findChild<vlui::ModelsDlg*>();
      ASSERT_NE(opened, nullptr);
      EXPECT_TRUE(opened->isVisible());
      f.dlg = opened;
    }
    f.Select(kTiny);
    f.click("btn_download");
    ASSERT_TRUE(f.PartReaches(50000));
    ASSERT_FALSE(f.hub.Gets(kWeights).empty());  // from the loopback hub, never the public one
    if (how == kDialog) {
      f.dlg->reject();
      // No wait before this check: reject() has to return with the download already stopped.
      EXPECT_FALSE(f.dlg->downloading());
      EXPECT_FALSE(f.dlg->isVisible());
    } else if (how == kWindowClosed) {
      ASSERT_TRUE(w->window->RequestClose());
      EXPECT_TRUE(!opened || !opened->downloading());
      w.reset();
    } else {
      w.reset();
    }
    EXPECT_TRUE(how == kDialog || !opened);
    const int64_t kept = f.PartBytes();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 2000000);
    EXPECT_FALSE(Exists(f.ModelFile(kTiny, kWeights)));
    // Pumps events for 300 ms. At 200000 bytes a second a thread still writing would add around
    // 60000 bytes in that time, and the size would no longer equal kept.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(f.PartBytes(), kept);
  }
}

TEST(UiModels, FailuresAreSaidInPlainWords) {
  struct Case {
    const char* what;
    std::function<std::string(ModelsFixture&)> prepare;  // the endpoint to use
    std::vector<std::string> words;
    const char* absent;  // a file that must not appear under its final name
  } cases[] = {
      {"a file the hub lacks",
       [](ModelsFixture& f) {
         Spoil(f.hub, "merges.txt", [](vltest::HubFile& h) { h.missing = true; });
         return f.hub.endpoint();
       },
       {"whisper-tiny 无法下载：", "HTTP 404", "/openai/whisper-tiny/resolve/main/merges.txt does not exist on the hub"},
       "merges.txt"},
      {"weights with a wrong checksum",
       [](ModelsFixture& f) {
         Spoil(f.hub, kWeights, [](vltest::HubFile& h) { h.corruptBody = true; });
         return f.hub.endpoint();
       },
       {"whisper-tiny 无法下载：", "model.safetensors: checksum mismatch (sha256 "},
       kWeights},
      {"no network", [](ModelsFixture&) { return std::string("http://127.0.0.1:1"); },
       {"whisper-tiny 无法下载：", "cannot reach 127.0.0.1:1"}, "config.json"},
      {"a full disk",
       [](ModelsFixture& f) {
         // The part file is a link to /dev/full: every write fails with ENOSPC.
         const std::string part = vl::PartPathOf(f.ModelFile(kTiny, kWeights));
         EXPECT_TRUE(vl::MakeFolderTree(vl::FolderOf(part)));
         EXPECT_EQ(symlink("/dev/full", part.c_str()), 0);
         return f.hub.endpoint();
       },
       {"whisper-tiny 无法下载：", "the disk is full: cannot write "}, kWeights},
      {"a hub address that is no web address", [](ModelsFixture&) { return std::string("ftp://127.0.0.1/"); },
       {"HF_ENDPOINT=ftp://127.0.0.1/", "http:// 或 https://"}, "config.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelsFixture f;
    // The argument is evaluated before Open runs, so hub and disk are spoiled before the dialog
    // exists.
    f.Open(c.prepare(f));
    f.Select(kTiny);
    f.click("btn_download");
    ASSERT_TRUE(f.Finished());
    for (const std::string& w : c.words) EXPECT_TRUE(Has(f.Message(), w)) << f.Message();
    EXPECT_TRUE(f.Problem());
    EXPECT_NE(f.State(kTiny), "已安装");
    EXPECT_FALSE(f.get("win_download")->isVisible());
    EXPECT_TRUE(f.Enabled("btn_download"));
    EXPECT_FALSE(Exists(f.ModelFile(kTiny, c.absent)));
    // Removes the link to /dev/full itself, not the device it points to. Where a case left no part
    // file the call just fails, and the result is ignored.
    unlink(vl::PartPathOf(f.ModelFile(kTiny, kWeights)).c_str());
  }
}

TEST(UiModels, RemoveAsksFirstAndDeletesOnlyOnYes) {
  ModelsFixture f;
  ASSERT_TRUE(f.store.Pull(kTiny, nullptr, nullptr).ok());
  f.Open();
  f.Select(kTiny);
  // One answer for the first question; the second click finds the queue empty and so gets OK.
  f.answers = {vl::kTipCancel};
  f.click("btn_remove_model");
  ASSERT_EQ(f.asked.size(), 1u);
  EXPECT_EQ(f.asked[0].line1, "是否删除模型 whisper-tiny？");
  EXPECT_EQ(f.asked[0].mode, 2);
  EXPECT_EQ(f.State(kTiny), "已安装");
  EXPECT_TRUE(Exists(f.ModelFile(kTiny, kWeights)));

  f.click("btn_remove_model");
  EXPECT_EQ(f.asked.size(), 2u);
  EXPECT_EQ(f.State(kTiny), "未安装");
  EXPECT_FALSE(Exists(f.ModelFile(kTiny, kWeights)));
  EXPECT_TRUE(vltest::FilesIn(f.store.ModelFolder(kTiny)).empty());
  EXPECT_EQ(f.Message(), "whisper-tiny 已删除。");
  EXPECT_FALSE(f.Enabled("btn_remove_model"));
  EXPECT_TRUE(f.Enabled("btn_download"));
}

// What the dialog installs the window's engine uses for the next command,
// without a restart; what it removes, no longer.
TEST(UiModels, ADownloadedModelServesAtOnceAndARemovedOneNoLonger) {
  ModelsFixture f;
  // The window's dialog takes the hub's address from the environment, so it is set before the
  // window is built and unset once the dialog is open.
  setenv("HF_ENDPOINT", f.hub.endpoint().c_str(), 1);
  vltest::WindowFixture w(vl::Session::JobsFactory{}, [&](vlui::CMainDlg::Options& o) {
    o.config = vl::LoadAppConfig("");
    o.config->modelsFolder = f.folder;
    o.modelCatalogue = [&f]() -> const std::vector<vl::ModelEntry>& { return f.hub.Catalogue(); };
  });
  // Asks the session anew on each call, so the same lambda shows the change after the download and
  // again after the removal.
  auto languages = [&] {
    const std::vector<std::string> l = w.window->session().RecognitionLanguages();
    return std::find(l.begin(), l.end(), "zh") != l.end();
  };
  EXPECT_FALSE(languages());
  EXPECT_FALSE(w.get("radio_chi")->isEnabled());
  EXPECT_FALSE(Has(w.window->session().EngineDescription(), kTiny));
  w.click("btn_models");
  unsetenv("HF_ENDPOINT");
  f.dlg = w.window->findChild<vlui::ModelsDlg*>();
  ASSERT_NE(f.dlg, nullptr);
  f.Select(kTiny);
  f.click("btn_download");
  ASSERT_TRUE(f.Finished());
  ASSERT_EQ(f.State(kTiny), "已安装") << f.Message();
  EXPECT_TRUE(Has(f.Message(), "现在就可以使用")) << f.Message();
  // No wait after Finished(): by the time downloading() turns false the session must already know
  // the model.
  EXPECT_TRUE(languages());
  EXPECT_TRUE(w.get("radio_chi")->isEnabled());
  EXPECT_FALSE(w.get("txt_language_note")->isVisible());
  EXPECT_TRUE(Has(w.window->session().EngineDescription(), kTiny)) << w.window->session().EngineDescription();
  EXPECT_TRUE(Has(w.get<QLabel>("txt_engine")->toolTip().toStdString(), kTiny));

  f.Select(kTiny);
  f.click("btn_remove_model");  // the window's prompt answers OK
  // Read straight after the click, so the removal and the row's new state have to be done before
  // click returns.
  ASSERT_EQ(f.State(kTiny), "未安装") << f.Message();
  EXPECT_FALSE(languages());
  EXPECT_FALSE(w.get("radio_chi")->isEnabled());
  EXPECT_FALSE(Has(w.window->session().EngineDescription(), kTiny));
}

}  // namespace
