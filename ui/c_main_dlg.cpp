/*
 * Builds the main window and drives its commands: choosing the text or speech mode, converting,
 * previewing, and the menu and support links. The constructor opens a session and connects the
 * controls to it. Start and TryListen look at the page being shown, pass the rows or the typed
 * text to the session and switch the command buttons off once it has work. speechMode_ and the
 * session's item count decide which page appears and whether a mode switch asks first. The
 * destructor follows a fixed order, because workers may still be calling into the window's
 * helpers.
 */
#include "ui/c_main_dlg.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QTimer>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTabBar>
#include <QUrl>
#include <QWindow>

#include <cstdio>

#include <ui_attribute.h>
#include <ui_list.h>
#include <ui_main_wnd.h>
#include <ui_text.h>

#include "model/output_placement.h"
#include "support/paths.h"
#include "ui/c_tip_wnd.h"
#include "ui/caption_drag.h"
#include "ui/loading_dlg.h"
#include "ui/preview_player.h"
#include "ui/qt_prompter.h"
#include "ui/qt_window_sink.h"
#include "ui/row_delegate.h"
#include "ui/run_notice.h"
#include "ui/tip_dlg.h"
#include "ui/wechat_dlg.h"

namespace vlui {

// Order matters here: the sink and the prompter exist before the session that takes references to
// them, and the session before ApplyEngine and SwitchToText, which query it. When no session can
// be opened the constructor returns early: session_, loading_, notice_, player_ and drops_ stay
// null and the buttons are not connected, so check openError() before showing the window or
// calling session().
CMainDlg::CMainDlg(Options options)
    : QWidget(nullptr),
      options_(std::move(options)),
      ui_(new Ui::MainWnd),
      text_(new Ui::TextPage),
      listUi_(new Ui::ListPage),
      attr_(new Ui::AttributePanel) {
  // The main form goes first: the other three are built inside page_text, page_list and
  // host_attribute, which exist only after this call.
  ui_->setupUi(this);
  // The window's texts are Chinese unless the English ones were installed:
  // then the core's reasons are said in Chinese as well.
  if (tr("清空列表") == QStringLiteral("清空列表")) reasons_.Load(QStringLiteral(":/i18n/reasons_zh.ts"));
  text_->setupUi(ui_->page_text);
  listUi_->setupUi(ui_->page_list);
  attr_->setupUi(ui_->host_attribute);
  setObjectName(QStringLiteral("MainWnd"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(tr("Vocalith 文字语音转换"));
  setWindowIcon(QIcon(QStringLiteral(":/art/vocalith.svg")));
  resize(1010, 660);
  // Defaults fill only what the caller left unset, so a value passed in Options is kept.
  if (options_.sampleFile.isEmpty())
    options_.sampleFile = QString::fromStdString(vl::GetSharedDataFolder()) + QStringLiteral("/vlwelcome.mp3");
  if (!options_.startProgram)
    options_.startProgram = [](const QString& p, const QStringList& a) { return QProcess::startDetached(p, a); };

  // The list and its adapter.
  adapter_ = new CTestAdapterFix(this);
  adapter_->SetListener(this);
  QTableView* view = listUi_->lv_test;
  view->setModel(adapter_);
  view->setItemDelegate(new RowDelegate(adapter_, view));
  view->horizontalHeader()->hide();
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(41);
  view->setMouseTracking(true);
  view->setWordWrap(false);
  view->setTextElideMode(Qt::ElideMiddle);
  view->horizontalHeader()->setSectionResizeMode(CTestAdapterFix::kName, QHeaderView::Stretch);
  // Indexed by column number. The loop starts at kSize, so the leading 0 is never applied; the
  // name column stretches over the width the fixed columns leave.
  const int widths[] = {0, 80, 70, 142, 58};
  for (int c = CTestAdapterFix::kSize; c < CTestAdapterFix::kColumns; ++c) {
    view->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    view->setColumnWidth(c, widths[c]);
  }
  connect(view, &QTableView::clicked, this, [this](const QModelIndex& i) { adapter_->RowClicked(i.row()); });
  connect(view, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { OpenRowOutput(i.row()); });
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this, &CMainDlg::ShowRowMenu);
  // Lets eventFilter see the table's key presses before the table does.
  view->installEventFilter(this);

  ui_->tab_main->tabBar()->hide();
  ui_->tab_set->tabBar()->hide();
  // Mouse clicks pass through the hints to the widget below them.
  text_->win_hints->setAttribute(Qt::WA_TransparentForMouseEvents);
  text_->richedit_words->setPlaceholderText(QString());

  sink_ = std::make_unique<QtWindowSink>(this, *this);
  prompter_ = std::make_unique<QtPrompter>(this);
  if (!options_.config) options_.config = vl::LoadAppConfig("");
  if (!options_.openFolder) options_.openFolder = DesktopOpener(options_.config->user.urlOpener);
  // An openFolder given by the caller opens files too, unless it gave openFile as well.
  if (!options_.openFile) options_.openFile = options_.openFolder;
  // The dialogs' folders are kept beside the settings: /a/config.ini gives /a/window.ini. Without
  // a settings path LastFolders gets an empty name.
  const std::string settingsFolder =
      options_.config->settingsPath.empty() ? "" : vl::FolderOf(options_.config->settingsPath);
  folders_ = std::make_unique<LastFolders>(
      settingsFolder.empty() ? QString() : QString::fromStdString(vl::JoinPath(settingsFolder, "window.ini")));
  std::string why;
  session_ = vl::Session::Open(*options_.config, *sink_, *prompter_, &why);
  if (!session_) {
    // The cloud service without its keys could only fail each run: the
    // window serves with the local engine and says why, once it shows.
    vl::AppConfig local = *options_.config;
    // Set on a copy, so options_.config keeps the engine the user configured.
    local.engineOverride = "local";
    std::string again;
    session_ = vl::Session::Open(local, *sink_, *prompter_, &again);
    if (!session_) {
      // The local engine's reason is preferred, being the last thing tried; the first reason and
      // then a fixed text stand in, so openError_ is never empty after a failure.
      openError_ = again.empty() ? why : again;
      if (openError_.empty()) openError_ = "the conversions cannot be set up";
      return;
    }
    // The first attempt's reason, empty when that attempt succeeded; a non-empty one brings up the
    // notice at the end of the constructor.
    engineNotice_ = why;
  }
  session_->ReplaceJobs(options_.makeJobs);

  loading_ = new LoadingDlg(this, [this] {
    // Set before Stop(), so the flag is already true when an outcome caused by the stop is
    // handled.
    stopRequested_ = true;
    session_->Stop();
  });
  notice_ = new RunNotice(this, [this](const QString& folder) { options_.openFolder(folder); });
  ui_->work_column->insertWidget(1, notice_);
  player_ = new PreviewPlayer(this);
  connect(player_, &PreviewPlayer::playFailed, this, &CMainDlg::ShowListenTip);
  ui_->bkgnd_hm->hide();

  drops_ = new CDropTarget(*this, this);
  for (QWidget* area : {static_cast<QWidget*>(ui_->win_target1), static_cast<QWidget*>(ui_->imgcanvas_second),
                        static_cast<QWidget*>(ui_->imgcanvas_third), static_cast<QWidget*>(ui_->imgcanvas_last),
                        static_cast<QWidget*>(ui_->imgcanvas_add), static_cast<QWidget*>(text_->richedit_words),
                        static_cast<QWidget*>(text_->win_words1), static_cast<QWidget*>(text_->win_words2),
                        static_cast<QWidget*>(text_->win_words3), static_cast<QWidget*>(text_->btn_editadd),
                        static_cast<QWidget*>(listUi_->lv_test), static_cast<QWidget*>(listUi_->header_lv),
                        static_cast<QWidget*>(listUi_->win_list1), static_cast<QWidget*>(listUi_->win_list2),
                        static_cast<QWidget*>(ui_->page_text), static_cast<QWidget*>(ui_->page_list),
                        static_cast<QWidget*>(ui_->page_audio_home)})
    drops_->Register(area);

  ui_->btn_update->setVisible(options_.update.newer);
  // The callback toggles between maximised and normal size.
  new CaptionDrag(ui_->win_caption, [this] { isMaximized() ? showNormal() : showMaximized(); });
  Connect();
  ConnectSettings();
  ApplyEngine();
  SwitchToText();
  text_->richedit_words->setFocus();
  if (!engineNotice_.empty()) {
    // A zero timer fires only once the event loop runs, so the modal prompt does not block inside
    // the constructor.
    QTimer::singleShot(0, this, [this] {
      Prompt(Notice(tr("云端服务无法使用，现用本机引擎："), reasons_.Say(engineNotice_)));
    });
  }
}

CMainDlg::~CMainDlg() {
  // A window destroyed without the close request still stops and waits.
  sink_->Close();
  // Sink and prompter are both closed before the wait below. Their objects must still outlive the
  // session, which holds references to them.
  prompter_->Close();
  if (session_) {
    session_->Stop();
    if (!session_->WaitUntilIdle(std::chrono::seconds(10))) {
      // A worker outlived the wait and the process is ending: its files go
      // now, and what it may still call stays alive.
      session_->AbandonFiles();
      (void)session_.release();
      (void)sink_.release();
      (void)prompter_.release();
    }
    // After a timeout session_ is already null from release() and this does nothing. Otherwise the
    // session is destroyed here, while the sink and the prompter still exist.
    session_.reset();  // the run folder goes with it
  }
  // These objects only hold pointers to the widgets; the widgets themselves belong to their Qt
  // parents and go with the window.
  delete attr_;
  delete listUi_;
  delete text_;
  delete ui_;
}

void CMainDlg::Connect() {
  connect(ui_->btn_close, &QPushButton::clicked, this, [this] { RequestClose(); });
  connect(ui_->btn_min, &QPushButton::clicked, this, &QWidget::showMinimized);
  connect(ui_->btn_max, &QPushButton::clicked, this, &QWidget::showMaximized);
  connect(ui_->btn_restore, &QPushButton::clicked, this, &QWidget::showNormal);
  connect(ui_->btn_menu, &QPushButton::clicked, this, &CMainDlg::ShowMenu);
  connect(ui_->btn_text, &QToolButton::clicked, this, &CMainDlg::SwitchToText);
  connect(ui_->btn_audio, &QToolButton::clicked, this, &CMainDlg::SwitchToSpeech);
  connect(ui_->btn_addFile, &QPushButton::clicked, this, &CMainDlg::AddFilesDialog);
  connect(text_->btn_editadd, &QPushButton::clicked, this, &CMainDlg::AddFilesDialog);
  connect(ui_->imgcanvas_add, &QPushButton::clicked, this, &CMainDlg::AddFilesDialog);
  connect(ui_->btn_addFolder, &QPushButton::clicked, this, &CMainDlg::AddFolderDialog);
  connect(ui_->btn_empty, &QPushButton::clicked, this, &CMainDlg::Clear);
  connect(ui_->btn_start, &QPushButton::clicked, this, &CMainDlg::Start);
  connect(ui_->btn_stop, &QPushButton::clicked, this, &CMainDlg::StopRun);
  connect(attr_->win_audition, &QPushButton::clicked, this, &CMainDlg::TryListen);
  connect(ui_->btn_web, &QPushButton::clicked, this,
          [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://vocalith.org/"))); });
  connect(ui_->btn_qq, &QPushButton::clicked, this, &CMainDlg::OpenSupportChat);
  connect(ui_->btn_wechat, &QPushButton::clicked, this, &CMainDlg::ShowWechat);
  connect(ui_->btn_update, &QPushButton::clicked, this, &CMainDlg::UpdateOffer);
  // This only hides the hints. They come back through RestoreEditorHints, which SwitchToText and
  // ShowEmptyPages call when the editor is empty.
  connect(text_->richedit_words, &QTextEdit::textChanged, this, [this] {
    if (!text_->richedit_words->toPlainText().isEmpty()) HideEditorHints();
  });
  auto* addKey = new QShortcut(QKeySequence::Open, this);
  connect(addKey, &QShortcut::activated, this, &CMainDlg::AddFilesDialog);
  // Ctrl+Return starts the conversion from the keyboard, as the button does
  // (and only while the button could be pressed).
  auto* startKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  connect(startKey, &QShortcut::activated, this, [this] {
    if (ui_->btn_start->isEnabled()) Start();
  });
}

// The engine in use, and the recognition languages it has.
void CMainDlg::ApplyEngine() {
  // Without "zh" among the session's languages the Chinese choice is disabled and both the radio
  // button and language_ are forced to English. With it the function returns early and leaves the
  // current choice alone, so calling it again after English was forced enables Chinese but does
  // not select it.
  const bool local = session_->LocalEngine();
  ui_->txt_engine->setText(local ? tr("语音引擎：本机") : tr("语音引擎：云端服务"));
  // The paragraph tag makes Qt treat the tooltip as rich text, which wraps long lines; escaping
  // keeps characters such as < in the description from being read as markup.
  ui_->txt_engine->setToolTip(QStringLiteral("<p>%1</p>")
                                  .arg(QString::fromStdString(session_->EngineDescription()).toHtmlEscaped()));
  const std::vector<std::string> languages = session_->RecognitionLanguages();
  const bool chinese = std::find(languages.begin(), languages.end(), "zh") != languages.end();
  attr_->txt_language_note->setVisible(local && !chinese);
  attr_->radio_chi->setEnabled(chinese);
  if (chinese) return;
  attr_->txt_language_note->setText(tr("本机引擎只能识别英文"));
  attr_->txt_language_note->setToolTip(QStringLiteral("vocalith-cli models pull whisper-small"));
  attr_->radio_eng->setChecked(true);
  language_ = QStringLiteral("en");
}

// A click can already have changed a button's checked state, so this must also run when the switch
// is declined or the mode was already active.
void CMainDlg::ShowModeChecks() {
  ui_->btn_text->setChecked(!speechMode_);
  ui_->btn_audio->setChecked(speechMode_);
}

void CMainDlg::RestoreEditorHints() {
  text_->text_tip->setText(tr("请在此输入文字..."));
  text_->text_tip2->setText(tr("点击添加文件或拖拽文件到此处"));
  text_->btn_editadd->setVisible(true);
}

void CMainDlg::HideEditorHints() {
  if (!text_->btn_editadd->isVisible()) return;
  text_->text_tip->setText(QString());
  text_->text_tip2->setText(QString());
  text_->btn_editadd->setVisible(false);
}

void CMainDlg::ShowListPage() {
  ui_->tab_main->setCurrentWidget(ui_->page_settings);
  ui_->tab_set->setCurrentWidget(ui_->page_list);
}

// The pages once the list is empty.
void CMainDlg::ShowEmptyPages() {
  if (speechMode_) {
    ui_->tab_main->setCurrentWidget(ui_->page_audio_home);
    return;
  }
  ui_->tab_main->setCurrentWidget(ui_->page_settings);
  ui_->tab_set->setCurrentWidget(ui_->page_text);
  if (text_->richedit_words->toPlainText().isEmpty()) RestoreEditorHints();
}

// Declining "switch clears" keeps the rows and the mode: the list's files
// belong to the mode they were added in. The typed text is kept as well.
void CMainDlg::SwitchToSpeech() {
  // Pressing the button of the active mode asks nothing and keeps the page, so a list in progress
  // stays in view.
  if (speechMode_) {
    ShowModeChecks();
    return;
  }
  if (session_->ItemCount() > 0) {
    if (Prompt(Question(tr("您选择了其他转换功能，是否清空当前列表？"))) != vl::kTipOk) {
      ShowModeChecks();
      return;
    }
    ClearList();
  }
  speechMode_ = true;
  ui_->btn_empty->setText(tr("清空列表"));
  attr_->win_txtToAudio->setVisible(false);
  attr_->win_AudioToTxt->setVisible(true);
  ShowModeChecks();
  ui_->tab_main->setCurrentWidget(ui_->page_audio_home);
}

// Asks only when coming from speech mode. Within text mode the rows are kept and just the page
// changes, which leads from the list back to the editor; with 3 rows still there the clear button
// then says it clears the list, with none that it clears the text.
void CMainDlg::SwitchToText() {
  if (speechMode_ && session_->ItemCount() > 0) {
    if (Prompt(Question(tr("您选择了其他转换功能，是否清空当前列表？"))) != vl::kTipOk) {
      ShowModeChecks();
      return;
    }
    ClearList();
  }
  speechMode_ = false;
  ui_->btn_empty->setText(session_->ItemCount() > 0 ? tr("清空列表") : tr("清空文本"));
  attr_->win_txtToAudio->setVisible(true);
  attr_->win_AudioToTxt->setVisible(false);
  ShowModeChecks();
  ui_->tab_set->setCurrentWidget(ui_->page_text);
  ui_->tab_main->setCurrentWidget(ui_->page_settings);
  if (text_->richedit_words->toPlainText().isEmpty()) RestoreEditorHints();
}

// The start button's state also gates the Ctrl+Return shortcut, so switching it off here blocks
// both ways in.
void CMainDlg::SetCommandButtonsEnabled(bool on) {
  ui_->btn_start->setEnabled(on);
  attr_->win_audition->setEnabled(on);
}

// The visible page decides what is converted: the rows on the list page, the typed text on the
// editor page. Typed text is ignored while the list page shows, and rows are ignored while the
// editor shows. Nothing happens during a run, while closing, or when the page has nothing to
// convert.
void CMainDlg::Start() {
  const QString typed = text_->richedit_words->toPlainText();
  if (session_->Running() || closing_) return;
  // Has to come before any work is handed over, while the session is still idle.
  ReloadEngineIfIdle();
  const bool listPage = ui_->tab_main->currentWidget() == ui_->page_settings &&
                        ui_->tab_set->currentWidget() == ui_->page_list;
  const bool textPage = !speechMode_ && ui_->tab_main->currentWidget() == ui_->page_settings &&
                        ui_->tab_set->currentWidget() == ui_->page_text;
  if (session_->ItemCount() == 0 && !(textPage && !typed.isEmpty())) return;
  if (listPage) {
    HandOverList();
    adapter_->ResetProgress();
    // A row previewed earlier reports its conversion's progress again.
    for (int i = 0; i < session_->ItemCount(); ++i) {
      // This is a copy, so the cleared flag reaches the session only through UpdateItem.
      vl::FileItem item = session_->Item(i);
      if (item.previewItem) {
        item.previewItem = false;
        session_->UpdateItem(item);
      }
    }
    // An output from an earlier run must not pass for one of this run.
    lastWritten_.clear();
    session_->SetOutputFolder(RunOutputFolder().toStdString());
    BeginListRun();
    // ConvertList takes no arguments, so the output folder and whatever else the run needs must be
    // set before this call.
    session_->ConvertList();
    SetCommandButtonsEnabled(false);
    return;
  }
  if (!textPage || typed.isEmpty()) return;
  // Tells this command from a preview of the same text, for which TryListen clears the flag. Both
  // go through TextHandOff.
  typedConversion_ = true;
  stopRequested_ = false;
  notice_->hide();
  // On failure the function leaves before the overlay appears and the buttons are disabled, so the
  // user can try again at once.
  if (!TextHandOff(typed, false)) {
    Prompt(Notice(tr("临时文件夹无法写入，文字没有转换。")));
    return;
  }
  ShowBusyOverlay(0, 1);
  SetCommandButtonsEnabled(false);
}

// The typed text goes into the session's run folder, never into a file
// another program could share.
bool CMainDlg::TextHandOff(const QString& typed, bool preview) {
  // Returns false when the session did not take the text. The caller must then leave its buttons
  // enabled, since no command will finish to enable them.
  HandOverText();
  return session_->ConvertText(typed.toStdString(), RunOutputFolder().toStdString(), preview);
}

// One path per page: the selected row on the list page, the typed text (or
// the sample) on the editor page.
void CMainDlg::TryListen() {
  if (session_->Running() || closing_) return;
  ReloadEngineIfIdle();
  const bool listPage = ui_->tab_main->currentWidget() == ui_->page_settings &&
                        ui_->tab_set->currentWidget() == ui_->page_list;
  if (listPage) {
    // The adapter's current row can be negative or past the end; the first row is previewed then.
    // With 2 rows, a current row of 2 becomes 0. The empty list is caught next, before the row is
    // used.
    int row = adapter_->CurrentRow();
    if (row < 0 || row >= session_->ItemCount()) row = 0;
    if (session_->ItemCount() == 0) return;
    ShowListenTip(tr("音频文件加载中，请稍等..."));
    HandOverText();
    session_->PreviewItem(row);
    SetCommandButtonsEnabled(false);
    return;
  }
  const QString typed = text_->richedit_words->toPlainText();
  if (typed.isEmpty()) {
    // The sample plays while the window goes on; the button waits it out.
    const QString silent = player_->PlaySample(options_.sampleFile, kSampleMs);
    if (!silent.isEmpty()) ShowListenTip(silent);
    attr_->win_audition->setEnabled(false);
    // The timer is dropped if the window is destroyed first, as the window is its context; the
    // QPointer covers the button going away on its own.
    QPointer<QPushButton> button = attr_->win_audition;
    QTimer::singleShot(kSampleMs, this, [this, button] {
      // If a run started within the 3370 ms, the button stays off.
      if (button && !session_->Running()) button->setEnabled(true);
    });
    return;
  }
  typedConversion_ = false;
  if (!TextHandOff(typed, true)) return;
  ShowListenTip(tr("音频文件加载中，请稍等..."));
  SetCommandButtonsEnabled(false);
}

// One bubble at a time beside the try-listen button: the next replaces it.
void CMainDlg::ShowListenTip(const QString& text) {
  // The QPointer turns null once the bubble is deleted, so a bubble that has already gone is not
  // closed again.
  if (listenTip_) listenTip_->close();
  // The bubble is placed in screen coordinates, hence the mapping. QRect::right() is left + width
  // - 1: a button at x 900, y 500 and 100 wide has its right edge at 999, so the bubble is shown
  // at 784, 610.
  const QRect r(attr_->win_audition->mapToGlobal(QPoint(0, 0)), attr_->win_audition->size());
  listenTip_ = CTipWnd::Show(r.right() - 215, r.top() + 110, CTipWnd::kBottomLeft, text);
}

// The try-listen audio is ready: played, or the bubble says why it is not.
void CMainDlg::PlayListen(const QString& path) {
  // An empty result means the audio is playing, and the loading bubble is closed. Otherwise the
  // result is the reason, and ShowListenTip replaces the loading bubble with it.
  const QString silent = player_->PlayPreviewFile(path);
  if (!silent.isEmpty()) {
    ShowListenTip(silent);
    return;
  }
  if (listenTip_) listenTip_->close();
}

void CMainDlg::BringToFront() {
  if (isMinimized()) showNormal();
  else show();
  raise();
  activateWindow();
  // A modal dialog comes first, since it alone accepts input; the models dialog is considered only
  // without one. Either is raised after the window, which would otherwise cover it.
  QWidget* above = QApplication::activeModalWidget();
  if (!above && models_ && models_->isVisible()) above = models_;
  if (!above) return;
  above->raise();
  above->activateWindow();
}

void CMainDlg::ShowMenu() {
  // The menu can live on the stack because exec() returns only after it has closed.
  QMenu menu(this);
  QAction* check = menu.addAction(tr("检查更新"));
  connect(check, &QAction::triggered, this, &CMainDlg::UpdateCheck);
  QAction* models = menu.addAction(tr("语音模型…"));
  connect(models, &QAction::triggered, this, &CMainDlg::ShowModels);
  menu.exec(QCursor::pos());
}

// The overlay is a child laid over the whole window and raised above its siblings. It is sized
// here when shown; resizeEvent keeps it fitting afterwards.
void CMainDlg::SetOverlay(bool on) {
  ui_->bkgnd_hm->setGeometry(on ? rect() : QRect());
  ui_->bkgnd_hm->setVisible(on);
  if (on) ui_->bkgnd_hm->raise();
}

void CMainDlg::ShowWechat() {
  SetOverlay(true);
  auto* dlg = new WechatDlg(this, [this] { SetOverlay(false); });
  // Sized before it is moved, because the centring uses its width and height: a 300 by 400 dialog
  // over a centre of 800, 500 goes to 650, 300.
  dlg->adjustSize();
  dlg->move(geometry().center() - QPoint(dlg->width() / 2, dlg->height() / 2));
  dlg->show();
}

// The settings' UrlOpener (an absolute program) when it is set, else the
// desktop's own choice for the file or folder.
std::function<void(const QString&)> DesktopOpener(const std::string& urlOpener) {
  // A relative path counts as unset, so no program is looked up through the search path. The
  // returned function holds its own copy of the program name and passes the path as one argument
  // without a shell, so spaces in it need no quoting.
  const QString program = QString::fromStdString(urlOpener);
  if (program.isEmpty() || !QDir::isAbsolutePath(program))
    return [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  return [program](const QString& path) { QProcess::startDetached(program, {path}); };
}

QString SupportChatLink(const std::string& account) {
  // The account comes from outside the program, so only 1 to 20 ASCII digits get into the link:
  // "12345" is accepted, while "12a", an empty text or 21 digits give an empty result.
  if (account.empty() || account.size() > 20) return {};
  for (char c : account)
    if (c < '0' || c > '9') return {};
  // Digits need no escaping; the encoding keeps that true whatever changes.
  const QByteArray uin = QUrl::toPercentEncoding(QString::fromStdString(account));
  return QStringLiteral("tencent://message/?uin=%1&Site=&Menu=yes").arg(QString::fromLatin1(uin));
}

void CMainDlg::OpenSupportChat() {
  const QString link = SupportChatLink(options_.update.supportAccount);
  // A missing account and a malformed one both end here, with other ways of contact offered.
  if (link.isEmpty()) {
    Prompt(Notice(tr("暂时没有客服QQ账号。"), tr("请通过官方网站或微信客服联系我们。")));
    return;
  }
  QDesktopServices::openUrl(QUrl(link));
}

// Blocks until answered, but exec() runs its own event loop, so workers' messages can still be
// handled meanwhile. State read before the call may have changed when it returns.
int CMainDlg::Prompt(const vl::TipText& tip) {
  if (options_.prompt) return options_.prompt(tip);
  TipDlg dlg(tip, this);
  return dlg.exec();
}

void CMainDlg::OpenFolderOf(const std::string& path) {
  if (path.empty()) return;
  options_.openFolder(QString::fromStdString(vl::FolderOf(path)));
}

void CMainDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    const bool maximized = isMaximized();
    // While minimised the two buttons keep their last state; they are set again when the window
    // returns.
    if (!isMinimized()) {
      ui_->btn_restore->setVisible(maximized);
      ui_->btn_max->setVisible(!maximized);
    }
  }
  QWidget::changeEvent(event);
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A hidden overlay needs no update, as SetOverlay sizes it when it is next shown.
  if (ui_->bkgnd_hm->isVisible()) ui_->bkgnd_hm->setGeometry(rect());
}

// Delete on the list removes the selected row.
bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listUi_->lv_test && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete) {
      const QModelIndex i = listUi_->lv_test->currentIndex();
      if (i.isValid()) OnItemRemove(i.row());
      // Delete is consumed even when no row is selected, so the table never handles it; other keys
      // go on to it as usual.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vlui
