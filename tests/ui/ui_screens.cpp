// Renders every window of the program to PNG files for a look:
// ui_screens OUTDIR. Run under a display (scripts/screenshots.sh uses Xvfb).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QAbstractButton>
#include <QPushButton>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <fstream>

#include "cloud/service_notice.h"
#include "engine/models/file_download.h"
#include "engine/models/model_store.h"
#include "startup/start_texts.h"
#include "support/paths.h"
#include "tests/engine/models/fake_hub.h"
#include "tests/ui/qt_app_environment.h"
#include "ui/app_setup.h"
#include "ui/c_main_dlg.h"
#include "ui/c_tip_wnd.h"
#include "ui/loading_dlg.h"
#include "ui/models_dlg.h"
#include "ui/notice_texts_qt.h"
#include "ui/path_text.h"
#include "ui/start_texts_qt.h"
#include "ui/text_view_dlg.h"
#include "ui/tip_dlg.h"
#include "ui/wechat_dlg.h"

namespace {

// The output folder, set once in main before the first Save, which puts a slash between it and the
// picture's name.
QString g_out;

// Takes the picture of one window. Events are processed, 50 ms pass, and events are processed
// again, so that layout, painting and short timers set off by the first round are done before the
// grab. A caller shows the window and sets its state first, and hides it afterwards.
void Save(QWidget* w, const QString& name) {
  QApplication::processEvents();
  QThread::msleep(50);
  QApplication::processEvents();
  const QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
  // The .png suffix is what tells QPixmap which format to write. A picture that can't be written
  // is only reported on stderr: the rest are still taken and the exit code stays 0.
  if (!w->grab().save(path)) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  else std::printf("%s\n", qPrintable(path));
}

// Replaces whatever the file held. The folder has to exist already, since a file that can't be
// opened is skipped without a word.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A short silent RIFF WAVE, 16 kHz mono.
QByteArray SilentWav(int seconds) {
  // Rate times two bytes a sample times seconds: 3 seconds make 96000 bytes. The cast to int
  // further down keeps the length to 67108 seconds at most.
  const quint32 data = 16000u * 2u * static_cast<quint32>(seconds);
  QByteArray b;
  // WAVE numbers are little-endian, so the lowest byte goes first whatever the host's own order:
  // 32000, or 0x7D00, becomes 00 7D 00 00.
  auto u32 = [&b](quint32 v) { for (int i = 0; i < 4; ++i) b.append(char(v >> (8 * i))); };
  auto u16 = [&b](quint16 v) { b.append(char(v)); b.append(char(v >> 8)); };
  // The RIFF size counts everything after its own first 8 bytes: 4 for WAVE, 24 for the format
  // chunk and 8 for the data chunk's header make 36, so 3 seconds give 96036. The format chunk
  // says PCM, one channel, 16000 samples and 32000 bytes a second.
  b.append("RIFF"); u32(36 + data); b.append("WAVEfmt "); u32(16); u16(1); u16(1); u32(16000); u32(32000);
  // Two bytes a frame, 16 bits a sample. Samples of this width are signed, so zero bytes are
  // silence.
  u16(2); u16(16); b.append("data"); u32(data);
  b.append(QByteArray(static_cast<int>(data), '\0'));
  return b;
}

// Given to the main window as its prompt, so a question gets its answer at once and doesn't wait
// for a user who isn't there.
int AnswerOk(const vl::TipText&) { return vl::kTipOk; }

// The speech models dialog in its states: a download under way beside an
// installed, a partly downloaded and a damaged model; the download stopped;
// a hub that cannot be reached.
void ShootModels(QWidget* owner, const std::string& folder) {
  // Declared before both dialogs so that it outlives them: their options hold a pointer to its
  // catalogue, and the first dialog downloads from it.
  vltest::FakeHub hub;
  hub.PutModel("whisper-tiny");
  const vl::PullResult tiny = vl::ModelStore(folder, hub.endpoint(), hub.Catalogue()).Pull("whisper-tiny", nullptr, nullptr);
  if (!tiny.ok()) std::fprintf(stderr, "whisper-tiny: %s\n", tiny.reason.c_str());
  // After the pull: the hub finds large files by content, and whisper-base's
  // made-up weights start as whisper-tiny's.
  hub.PutModel("whisper-base");
  // 4,000,000 bytes at 400,000 a second take about ten seconds, long enough to catch the download
  // part-way and to stop it.
  vltest::HubFile weights;
  weights.large = true;
  weights.content = vltest::PatternBytes(4000000, 5);
  weights.bytesPerSecond = 400000;
  hub.Put("openai/whisper-base", "model.safetensors", weights);
  const std::string voice = vl::JoinPath(folder, "en_US-john-medium");
  vl::MakeFolderTree(voice);
  // Only the part file is there, under the name PartPathOf gives, which makes this the partly
  // downloaded model. Its folder is made first because WriteFile makes none.
  WriteFile(QString::fromStdString(vl::PartPathOf(voice + "/en_US-john-medium.onnx")), QByteArray(21000000, 'x'));
  const std::string cori = vl::JoinPath(folder, "en_GB-cori-high");
  vl::MakeFolderTree(cori);
  // The voice's description without the .onnx file beside it: the damaged model.
  WriteFile(QString::fromStdString(cori + "/en_GB-cori-high.onnx.json"), "{}");

  vlui::ModelsDlg::Options o;
  o.folder = folder;
  o.endpoint = hub.endpoint();
  o.catalogue = &hub.Catalogue();
  vlui::ModelsDlg dlg(o, owner);
  dlg.show();
  auto* table = dlg.findChild<QTableWidget*>(QStringLiteral("tbl_models"));
  // Rows count from 0, so this is the second one. It is selected before the click that starts the
  // download.
  table->selectRow(1);
  dlg.findChild<QPushButton*>(QStringLiteral("btn_download"))->click();
  auto* bar = dlg.findChild<QProgressBar*>(QStringLiteral("bar_download"));
  // Waits for visible progress. The result is not looked at, here or in the other waits, so a slow
  // machine gets a picture of whatever state it reached after the time limit.
  vltest::WaitFor([&] { return bar->value() >= 300; }, 20000);
  Save(&dlg, QStringLiteral("models_downloading"));
  dlg.findChild<QPushButton*>(QStringLiteral("btn_cancel_download"))->click();
  // The click only asks for the stop. The picture and the close wait until the download has really
  // ended.
  vltest::WaitFor([&] { return !dlg.downloading(); }, 10000);
  Save(&dlg, QStringLiteral("models_stopped"));
  dlg.close();

  // Nothing normally listens on port 1 of the loopback, so the connection is refused quickly.
  // Folder and catalogue stay as they were, which leaves the unreachable hub as the only
  // difference.
  o.endpoint = "http://127.0.0.1:1";
  vlui::ModelsDlg offline(o, owner);
  offline.show();
  offline.findChild<QTableWidget*>(QStringLiteral("tbl_models"))->selectRow(2);
  offline.findChild<QPushButton*>(QStringLiteral("btn_download"))->click();
  vltest::WaitFor([&] { return !offline.downloading(); }, 10000);
  Save(&offline, QStringLiteral("models_failed"));
  offline.close();
}

}  // namespace

// One main window serves all the pictures and keeps its state from one to the next, so the order
// of the steps matters: later waits count the rows that earlier steps added. There is no
// app.exec(); the windows live on the events processed by Save and the waits. Returns 2 on wrong
// usage, else 0.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ui_screens OUTDIR\n");
    return 2;
  }
  vlui::ChooseMediaBackend();
  QApplication app(argc, argv);
  // Qt doesn't take ownership of an installed translator, so this one and the toolkit's live in
  // main, declared before the windows and destroyed after them. They are installed before any
  // window is built, because texts are looked up at the moment tr() runs.
  QTranslator english;
  vlui::InstallLook(app);
  vlui::InstallTranslation(english);
  QTranslator toolkit;
  vlui::InstallToolkitTranslation(toolkit, QLocale::system());
  g_out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_out);
  // Removed with all its contents at the end. Declared ahead of the main window, it is still there
  // while that window is being destroyed.
  QTemporaryDir files;

  vlui::CMainDlg::Options options;
  options.prompt = AnswerOk;
  // Does nothing, so that a run that ends opens no file manager on the display.
  options.openFolder = [](const QString&) {};
  vlui::CMainDlg main(options);
  main.show();
  Save(&main, QStringLiteral("main_text_empty"));

  main.findChild<QTextEdit*>(QStringLiteral("richedit_words"))->setPlainText(QObject::tr("这是一段用来试听的文字。"));
  Save(&main, QStringLiteral("main_text_typed"));
  // The list pictures start from an empty text box again.
  main.findChild<QTextEdit*>(QStringLiteral("richedit_words"))->clear();

  const QStringList names = {QStringLiteral("第一章 春天来了.txt"), QStringLiteral("report-2024.txt"),
                             QStringLiteral("a very long file name that does not fit into the column at all.txt")};
  for (const QString& n : names) {
    WriteFile(files.filePath(n), QStringLiteral("春天来了，万物复苏。Spring is here.\n").repeated(20).toUtf8());
    main.AddFile(files.filePath(n));
  }
  // A row shows the loading text until its file has been looked at. The comparison goes through
  // the same translation context as the window, so it holds in whichever language is installed.
  vltest::WaitFor([&] { return main.adapter().rowCount() == 3 && main.adapter().Row(2).sizeText != QCoreApplication::translate("vlui::CMainDlg", "加载中..."); }, 10000);
  // The states are set straight on the adapter, with no conversion behind them: one row done, one
  // at 42%, one failed.
  main.adapter().SetProgress(0, 1.0);
  main.adapter().SetProgress(1, 0.42);
  main.adapter().SetFailed(2, QStringLiteral("the output folder is not writable"));
  Save(&main, QStringLiteral("main_text_list"));

  // The speech-file choices set, then back to the defaults.
  QComboBox* subtitles = main.findChild<QComboBox*>(QStringLiteral("com_subtitles"));
  QComboBox* rate = main.findChild<QComboBox*>(QStringLiteral("com_sampleRate"));
  subtitles->setCurrentIndex(2);
  rate->setCurrentIndex(4);
  Save(&main, QStringLiteral("main_text_speech_files"));
  subtitles->setCurrentIndex(0);
  rate->setCurrentIndex(0);

  main.ShowBusyOverlay(0, 1);
  Save(&main, QStringLiteral("main_loading"));
  main.HideBusyOverlay();

  // The cover of the wait for the workers at close.
  auto* cover = main.findChild<vlui::LoadingDlg*>();
  // The number goes in after the lookup: the translation is found by the text with %1 still in it.
  cover->ShowClosing(QCoreApplication::translate("vlui::CMainDlg", "正在结束转换，请稍候...（已等待 %1 秒）").arg(3));
  cover->CenterOnOwner();
  cover->show();
  Save(&main, QStringLiteral("main_closing"));
  cover->hide();

  // A run under way with its stop button, then the bar once it stopped.
  main.findChild<QAbstractButton*>(QStringLiteral("btn_start"))->click();
  Save(&main, QStringLiteral("main_running"));
  main.findChild<QAbstractButton*>(QStringLiteral("btn_stop"))->click();
  QWidget* start = main.findChild<QWidget*>(QStringLiteral("btn_start"));
  // The start button is hidden during a run and comes back when it is over, so both visible and
  // enabled are asked for. The next step adds files, which should not meet a run still under way.
  vltest::WaitFor([&] { return start->isVisible() && start->isEnabled(); }, 60000);
  Save(&main, QStringLiteral("main_run_stopped"));

  // Names that are not UTF-8 or hold controls: listed, and shown escaped in
  // the order of their bytes.
  const std::string odd[] = {"caf\xE9.txt", "live\xE2\x80\xAEtxt.exe.txt", "tab\tname.txt"};
  // A lone 0xE9 is not valid UTF-8, E2 80 AE is the right-to-left override U+202E, which can make
  // a name read as if it had another ending, and the tab is a plain control character.
  for (const std::string& n : odd) {
    const std::string path = files.path().toStdString() + "/" + n;
    // Written through a byte string, since a QString could not carry the lone 0xE9 unchanged. The
    // temporary stream closes at the end of the statement, so the file is complete before it is
    // added.
    std::ofstream(path) << "Spring is here.\n";
    main.AddFile(vlui::PathText(path));
  }
  // Six rows: the three from before and these three.
  vltest::WaitFor([&] { return main.adapter().rowCount() == 6 && main.adapter().Row(5).sizeText != QCoreApplication::translate("vlui::CMainDlg", "加载中..."); }, 10000);
  Save(&main, QStringLiteral("main_text_odd_names"));

  main.findChild<QAbstractButton*>(QStringLiteral("btn_audio"))->click();
  Save(&main, QStringLiteral("main_speech_home"));
  const QStringList recordings = {QStringLiteral("会议录音.wav"), QStringLiteral("interview.wav")};
  for (const QString& n : recordings) {
    WriteFile(files.filePath(n), SilentWav(3));
    main.AddFile(files.filePath(n));
  }
  // Two rows, not eight: the speech side keeps a list of its own.
  vltest::WaitFor([&] { return main.adapter().rowCount() == 2 && main.adapter().Row(1).sizeText != QCoreApplication::translate("vlui::CMainDlg", "加载中..."); }, 10000);
  main.adapter().SetProgress(0, 0.5);
  main.adapter().SetFailed(1, QStringLiteral("no words were recognised"));
  Save(&main, QStringLiteral("main_speech_list"));

  vl::TipText two = vlui::Question(QObject::tr("是否从列表中移除该文件？"));
  vlui::TipDlg question(two, &main);
  // Shown without exec(), which would block until somebody answered. The dialogs are locals
  // declared after their parent, so each is destroyed before it and the parent never deletes them.
  question.show();
  Save(&question, QStringLiteral("tip_two_buttons"));
  question.hide();
  vl::TipText one = vlui::Notice(QObject::tr("正在执行转换操作中！"), QObject::tr("请在转换完成后再执行此操作。"));
  vlui::TipDlg notice(one, &main);
  notice.show();
  Save(&notice, QStringLiteral("tip_one_button"));
  notice.hide();
  vl::TipText update;
  update.title = QObject::tr("更新").toStdString();
  update.headline = QObject::tr("发现新版本，是否立即升级到最新版本？").toStdString();
  update.line1 = QObject::tr("1、修复预览偶尔导致程序崩溃的问题；").toStdString();
  update.line2 = QObject::tr("2、优化程序,提升程序的运行效率；").toStdString();
  update.line3 = QObject::tr("3、修复其他累积的bug。").toStdString();
  update.okText = QObject::tr("下载更新").toStdString();
  update.cancelText = QObject::tr("取消").toStdString();
  // Set wherever this function fills in both button texts by hand.
  update.mode = 2;
  vlui::TipDlg found(update, &main);
  found.show();
  Save(&found, QStringLiteral("tip_update_found"));
  found.hide();

  // Long texts: the box grows with them, and past 60% of the screen they scroll.
  // As the window says it: the core's reason in the window's language.
  vl::TipText longError = vlui::Notice(
      QCoreApplication::translate("vlui::CMainDlg", "转换失败："),
      main.ReasonText("the audio file could not be written: the disk holding /home/someone/Documents/"
                      "meeting-notes-2024-05-17-quarterly-review/recordings/converted is too full: about 12.4 MB "
                      "are needed, 1.1 MB are free"));
  vlui::TipDlg errorDlg(longError, &main);
  errorDlg.show();
  Save(&errorDlg, QStringLiteral("tip_long_error"));
  errorDlg.hide();
  QString notes;
  // The line break goes before each note except the first, so 40 notes hold 39 breaks and no empty
  // line at the end.
  for (int i = 1; i <= 40; ++i)
    notes += (i > 1 ? QStringLiteral("\n") : QString()) +
             QStringLiteral("%1、修复了在某些情况下转换长音频文件时进度条停止不动的问题；").arg(i);
  // Copied from the short update notice, so title, headline, buttons and mode stay the same and
  // only the length of the text differs.
  vl::TipText longNotes = update;
  longNotes.line1 = notes.toStdString();
  longNotes.line2.clear();
  longNotes.line3.clear();
  vlui::TipDlg notesDlg(longNotes, &main);
  notesDlg.show();
  Save(&notesDlg, QStringLiteral("tip_long_update_notes"));
  notesDlg.hide();

  // The start-up's notices, whose texts come from startup/.
  vl::TipText lowDisk;
  lowDisk.title = vlui::StartText(vl::kLowDiskTitle);
  lowDisk.line1 = vlui::LowDiskText1("/home");
  lowDisk.line2 = vlui::LowDiskText2("/home");
  lowDisk.okText = vlui::StartText(vl::kLowDiskOk);
  lowDisk.cancelText = vlui::StartText(vl::kLowDiskCancel);
  lowDisk.mode = 2;
  vlui::TipDlg low(lowDisk, &main);
  low.show();
  Save(&low, QStringLiteral("tip_low_disk"));
  low.hide();
  // The second line stays empty and the button borrows the low-disk notice's OK text. Title and
  // headline are then replaced below.
  vl::TipText crash = vlui::Notice(QString::fromStdString(vlui::StartText(vl::kCatchLoadFailed)), {},
                                   QString::fromStdString(vlui::StartText(vl::kLowDiskOk)));
  crash.title = vlui::StartText(vl::kNoticeTitle);
  crash.headline = QObject::tr("崩溃报告").toStdString();
  vlui::TipDlg crashNotice(crash, &main);
  crashNotice.show();
  Save(&crashNotice, QStringLiteral("tip_crash_notice"));
  crashNotice.hide();
  vl::TipText offer;
  offer.title = vlui::StartText(vl::kUpdateOfferTitle);
  offer.line1 = vlui::StartText(vl::kUpdateOfferLine1);
  // Fixed English that goes through no translation, unlike the texts around it.
  offer.line2 = "Faster conversions.";
  offer.okText = vlui::StartText(vl::kUpdateOfferAccept);
  offer.cancelText = vlui::StartText(vl::kUpdateOfferDecline);
  offer.mode = 2;
  vlui::TipDlg offerDlg(offer, &main);
  offerDlg.show();
  Save(&offerDlg, QStringLiteral("tip_update_offer"));
  offerDlg.hide();
  // The window's own offer to close for the update: its buttons fit their texts.
  vl::TipText closeFor;
  closeFor.title = QCoreApplication::translate("vlui::CMainDlg", "软件更新").toStdString();
  closeFor.line1 = QCoreApplication::translate("vlui::CMainDlg", "下载最新版本需先关闭应用程序！").toStdString();
  closeFor.line2 = QCoreApplication::translate("vlui::CMainDlg", "是否关闭并更新到最新版本？").toStdString();
  closeFor.okText = QCoreApplication::translate("vlui::CMainDlg", "关闭软件更新").toStdString();
  closeFor.cancelText = QCoreApplication::translate("vlui::CMainDlg", "取消").toStdString();
  closeFor.mode = 2;
  vlui::TipDlg closeDlg(closeFor, &main);
  closeDlg.show();
  Save(&closeDlg, QStringLiteral("tip_close_and_update"));
  closeDlg.hide();
  // A worker's notice, as the window shows it.
  vlui::TipDlg keysDlg(vlui::NoticeInWindowLanguage(vl::ServiceFailureNotice(vl::ServiceFailure::kKeysRefused)), &main);
  keysDlg.show();
  Save(&keysDlg, QStringLiteral("tip_keys_refused"));
  keysDlg.hide();

  vlui::CTipWnd* tip = vlui::CTipWnd::Show(400, 400, vlui::CTipWnd::kBottomLeft, QObject::tr("音频文件加载中，请稍等..."));
  Save(tip, QStringLiteral("trylisten_tip"));
  vlui::CTipWnd* silent = vlui::CTipWnd::Show(
      400, 400, vlui::CTipWnd::kBottomLeft,
      QCoreApplication::translate("vlui::PreviewPlayer", "没有可用的音频输出设备，无法试听。"));
  Save(silent, QStringLiteral("trylisten_no_device"));

  vlui::TextViewDlg recognised(QStringLiteral("会议录音.wav"),
                               QObject::tr("春天来了，万物复苏。\nSpring is here, and everything wakes up.\n"), &main);
  recognised.show();
  Save(&recognised, QStringLiteral("recognised_text"));
  recognised.hide();

  vlui::WechatDlg wechat(&main, {});
  wechat.show();
  Save(&wechat, QStringLiteral("wechat"));
  wechat.hide();

  // Qt's own file dialog, in the window's language.
  QFileDialog chooser(&main, QCoreApplication::translate("vlui::CMainDlg", "请选择要添加的文件夹"), files.path());
  // A desktop's native dialog is not drawn by Qt, so grab() could not picture it and the installed
  // toolkit translation would not reach it.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.show();
  Save(&chooser, QStringLiteral("file_dialog"));
  chooser.hide();

  // The models go into the temporary folder, so the user's own are not touched.
  ShootModels(&main, files.filePath(QStringLiteral("models")).toStdString());

  main.ClearList();
  main.RequestClose();
  return 0;
}
