// The window against the scripted speech service on loopback: when the
// service gives up, the notice the window shows says what happened (the
// keys refused, the service unreachable, or the service failing), for a
// recording and for a text.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "app/app_config.h"
#include "engine/server/service_replies.h"
#include "tests/cloud/scripted_server.h"
#include "tests/common/test_support.h"
#include "tests/ui/ui_fixture.h"
#include "ui/c_test_adapter_fix.h"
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

// Answers every message box the workers open, as the user would, and keeps
// the first line of each as it stood in the box.
class NoticeReader {
 public:
  NoticeReader() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }
  const std::vector<std::string>& firstLines() const { return lines_; }

 private:
  void Answer() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<vlui::TipDlg*>(w);
      if (!dlg || !dlg->isVisible()) continue;
      lines_.push_back(dlg->findChild<QLabel*>("flush_str1")->text().toStdString());
      dlg->findChild<QPushButton*>("btn_dir_cancel")->click();  // a notice's one button
      return;
    }
  }
  QTimer timer_;
  std::vector<std::string> lines_;
};

TEST(UiService, TheNoticeSaysWhetherTheKeysTheNetworkOrTheServiceFailed) {
  enum Fault { kKeysRefused, kNothingListens, kServiceFails };
  struct Case {
    const char* name;
    bool speech;  // a recording to recognise, else a text to speak
    Fault fault;
    const char* notice;
    const char* reason;  // in the row's tooltip
  } cases[] = {
      {"recognition, keys refused", true, kKeysRefused, kKeysNotice, "the service refused the API key or secret key"},
      {"synthesis, keys refused", false, kKeysRefused, kKeysNotice, "the service refused the API key or secret key"},
      {"synthesis, nothing listens", false, kNothingListens, kNetworkNotice, "the service could not be reached"},
      {"synthesis, the service refuses the text", false, kServiceFails, kServiceNotice,
       "the speech service refused the text (error 501)"},
      {"recognition, the service stays busy", true, kServiceFails, kServiceNotice, "the speech service kept failing"},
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

    WindowFixture f({}, [&](vlui::CMainDlg::Options& o) { o.config = vl::LoadAppConfig(settings, ""); });
    ASSERT_FALSE(f.window->session().LocalEngine());
    std::string source = dir.file("words.txt");
    if (c.speech) {
      f.click("btn_audio");
      source = dir.file("words.wav");
      ASSERT_TRUE(vltest::Tone(source, 2));
    } else {
      vltest::WriteFile(source, "你好，世界。");
    }
    ASSERT_TRUE(f.window->AddFile(QString::fromStdString(source)));
    ASSERT_TRUE(WaitFor([&] { return f.Probed(1); }, 10000));

    NoticeReader notices;
    f.click("btn_start");
    auto& rows = f.window->adapter();
    ASSERT_TRUE(WaitFor([&] { return rows.Row(0).failed && f.get("btn_start")->isEnabled(); }, 30000));
    EXPECT_EQ(notices.firstLines(), std::vector<std::string>{c.notice});
    const QString tooltip = rows.data(rows.index(0, vlui::CTestAdapterFix::kProgress), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tooltip.contains(QString::fromUtf8(c.reason))) << tooltip.toStdString();
    EXPECT_FALSE(tooltip.contains(QString::fromStdString(vltest::TestCredentials().secretKey)));
  }
}

}  // namespace
