// The window against the scripted speech service on loopback: when the
// service gives up, the notice the window shows says what happened (the
// keys refused, the service unreachable, or the service failing), for a
// recording and for a text; in an English window, in English.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "cloud/service_notice.h"
#include "engine/server/service_replies.h"
#include "jobs/service_chunk_recognizer.h"
#include "tests/cloud/scripted_server.h"
#include "tests/common/test_support.h"
#include "tests/ui/ui_fixture.h"
#include "ui/c_test_adapter_fix.h"
#include "ui/notice_texts_qt.h"
#include "ui/tip_dlg.h"

namespace {

const auto* kQt = ::testing::AddGlobalTestEnvironment(new vltest::QtAppEnvironment(false));

using vl::ServiceEndpoint;
using vltest::WaitFor;
using vltest::WindowFixture;

const char kKeysNotice[] = "云端服务拒绝了账号的 APIKey 或 SecretKey，";
const char kNetworkNotice[] = "当前网络不稳定，";
const char kServiceNotice[] = "云端服务出错，未能完成转换，";

// Settings that send both directions to the scripted service.
std::string CloudSettings(const vltest::TempDir& dir, const std::string& base) {
  const std::string path = dir.file("config.ini");
  vltest::WriteFile(path, "[App]\nAPIKey=" + vltest::TestCredentials().apiKey +
                              "\nSecretKey=" + vltest::TestCredentials().secretKey + "\nTokenUrl=" + base +
                              "\nSynthesisUrl=" + base + "\nRecognitionUrl=" + base + "\nEngine=cloud\n");
  return path;
}

// What a message box showed: its title, its lines and its one button.
struct Shown {
  std::string title, line1, line2, button;
};

// Answers every message box the workers open, as the user would, and keeps
// what each showed as it stood in the box.
class NoticeReader {
 public:
  NoticeReader() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }
  const std::vector<Shown>& shown() const { return shown_; }

 private:
  void Answer() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<vlui::TipDlg*>(w);
      if (!dlg || !dlg->isVisible()) continue;
      auto text = [dlg](const char* name) { return dlg->findChild<QLabel*>(name)->text().toStdString(); };
      auto* button = dlg->findChild<QPushButton*>("btn_dir_cancel");  // a notice's one button
      shown_.push_back({text("title_name"), text("flush_str1"), text("flush_str2"), button->text().toStdString()});
      button->click();
      return;
    }
  }
  QTimer timer_;
  std::vector<Shown> shown_;
};

// No character of a Chinese script: what an English window may show.
bool IsEnglish(const std::string& text) {
  const QString t = QString::fromStdString(text);
  return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x2e80; });
}

// The window's English, installed for as long as it lives.
class EnglishWindow {
 public:
  EnglishWindow() {
    loaded_ = english_.load(QStringLiteral(":/i18n/vocalith_en.qm")) && QCoreApplication::installTranslator(&english_);
  }
  ~EnglishWindow() { QCoreApplication::removeTranslator(&english_); }
  bool loaded() const { return loaded_; }

 private:
  QTranslator english_;
  bool loaded_ = false;
};

// What one conversion of `source` with `settings` showed: the notices the
// workers opened and the failed row's tooltip.
struct Seen {
  std::vector<Shown> notices;
  QString tooltip;
};

void ConvertOnce(const std::string& settings, const std::string& source, bool speech, Seen* seen) {
  WindowFixture f({}, [&](vlui::CMainDlg::Options& o) { o.config = vl::LoadAppConfig(settings, ""); });
  ASSERT_FALSE(f.window->session().LocalEngine());
  if (speech) f.click("btn_audio");
  ASSERT_TRUE(f.window->AddFile(QString::fromStdString(source)));
  ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 10000));

  NoticeReader notices;
  f.click("btn_start");
  auto& rows = f.window->adapter();
  ASSERT_TRUE(WaitFor([&] { return rows.Row(0).failed && f.get("btn_start")->isEnabled(); }, 30000));
  seen->notices = notices.shown();
  seen->tooltip = rows.data(rows.index(0, vlui::CTestAdapterFix::kProgress), Qt::ToolTipRole).toString();
}

TEST(UiService, TheNoticeSaysWhetherTheKeysTheNetworkOrTheServiceFailed) {
  enum Fault { kKeysRefused, kNothingListens, kServiceFails };
  struct Case {
    const char* name;
    bool speech;  // a recording to recognise, else a text to speak
    Fault fault;
    const char* notice;
    const char* reason;  // in the row's tooltip, in the window's language
  } cases[] = {
      {"recognition, keys refused", true, kKeysRefused, kKeysNotice, "服务拒绝了 API key 或 secret key"},
      {"synthesis, keys refused", false, kKeysRefused, kKeysNotice, "服务拒绝了 API key 或 secret key"},
      {"synthesis, nothing listens", false, kNothingListens, kNetworkNotice, "无法连接服务"},
      {"synthesis, the service refuses the text", false, kServiceFails, kServiceNotice,
       "语音服务拒绝了这段文字（错误 501）"},
      {"recognition, the service stays busy", true, kServiceFails, kServiceNotice, "语音服务一再出错"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempDir dir;
    vltest::ScriptedServer service;
    if (c.fault == kKeysRefused) {
      service.backend().SetDefault(ServiceEndpoint::kToken,
                                   vl::MakeTokenError(401, "invalid_client", "Client authentication failed"));
    }
    if (c.fault == kServiceFails) {
      service.backend().SetDefault(ServiceEndpoint::kSynthesis, vl::MakeSynthesisError(501, "param"));
      service.backend().SetDefault(ServiceEndpoint::kRecognition, vl::MakeRecognitionError(3303, "busy"));
    }
    const std::string settings = CloudSettings(dir, service.base());
    if (c.fault == kNothingListens) service.Stop();
    std::string source = dir.file("words.txt");
    if (c.speech) {
      source = dir.file("words.wav");
      ASSERT_TRUE(vltest::Tone(source, 2));
    } else {
      vltest::WriteFile(source, "你好，世界。");
    }
    Seen seen;
    ConvertOnce(settings, source, c.speech, &seen);
    std::vector<std::string> firstLines;
    for (const Shown& n : seen.notices) firstLines.push_back(n.line1);
    EXPECT_EQ(firstLines, std::vector<std::string>{c.notice});
    EXPECT_TRUE(seen.tooltip.contains(QString::fromUtf8(c.reason))) << seen.tooltip.toStdString();
    EXPECT_FALSE(seen.tooltip.contains(QString::fromStdString(vltest::TestCredentials().secretKey)));
  }
}

// The notices the workers build, from the core's own Chinese texts, reach
// an English window in English; what is no notice text stays as it is.
TEST(UiService, EveryWorkerNoticeIsInEnglishInAnEnglishWindow) {
  EnglishWindow english;
  ASSERT_TRUE(english.loaded());
  const struct {
    const char* name;
    vl::TipText notice;
  } notices[] = {
      {"keys refused", vl::ServiceFailureNotice(vl::ServiceFailure::kKeysRefused)},
      {"unreachable", vl::ServiceFailureNotice(vl::ServiceFailure::kUnreachable)},
      {"service error", vl::ServiceFailureNotice(vl::ServiceFailure::kServiceError)},
      {"network", vl::NetworkNotice()},
      {"poor audio", vl::PoorAudioNotice()},
      {"not convertible", vl::NotConvertibleNotice()},
  };
  for (const auto& n : notices) {
    SCOPED_TRACE(n.name);
    const vl::TipText shown = vlui::NoticeInWindowLanguage(n.notice);
    for (const std::string& text : {shown.title, shown.line1, shown.line2, shown.okText, shown.cancelText})
      EXPECT_TRUE(IsEnglish(text)) << text;
    EXPECT_EQ(shown.mode, n.notice.mode);
  }
  vl::TipText outside = vl::OneButtonNotice("/data/录音.wav", "the service said: 繁忙");
  outside = vlui::NoticeInWindowLanguage(outside);
  EXPECT_EQ(outside.title, "Notice");
  EXPECT_EQ(outside.line1, "/data/录音.wav");
  EXPECT_EQ(outside.line2, "the service said: 繁忙");
}

// Against the scripted service: the box a worker opens in an English window
// is in English, its title, lines and button alike.
TEST(UiService, AnEnglishWindowShowsTheWorkersNoticeInEnglish) {
  EnglishWindow english;
  ASSERT_TRUE(english.loaded());
  const struct {
    const char* name;
    bool keysRefused;  // else the service finds the audio too poor
    Shown expected;
  } cases[] = {
      {"keys refused", true,
       {"Notice", "The cloud service refused the account's APIKey or SecretKey.",
        "Please check the keys in the settings file and try again.", "OK"}},
      {"poor audio", false,
       {"Notice", "The audio of this file is too poor.", "Please use a clear recording.", "OK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempDir dir;
    vltest::ScriptedServer service;
    if (c.keysRefused) {
      service.backend().SetDefault(ServiceEndpoint::kToken,
                                   vl::MakeTokenError(401, "invalid_client", "Client authentication failed"));
    } else {
      service.backend().SetDefault(ServiceEndpoint::kRecognition, vl::MakeRecognitionError(3301, "speech quality error"));
    }
    const std::string source = dir.file("words.wav");
    ASSERT_TRUE(vltest::Tone(source, 2));
    Seen seen;
    ConvertOnce(CloudSettings(dir, service.base()), source, true, &seen);
    ASSERT_EQ(seen.notices.size(), 1u);
    const Shown& shown = seen.notices.front();
    EXPECT_EQ(shown.title, c.expected.title);
    EXPECT_EQ(shown.line1, c.expected.line1);
    EXPECT_EQ(shown.line2, c.expected.line2);
    EXPECT_EQ(shown.button, c.expected.button);
  }
}

}  // namespace
