// The single instance's name, its hand-over message, and the listening
// side's answer to senders that break the protocol.
#include "ui/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/ui/qt_app_environment.h"

namespace {

using vlui::DecodeArguments;
using vlui::DecodeResult;
using vlui::EncodeArguments;
using vltest::TempDir;
using vltest::WaitFor;

QByteArray Be32(quint32 n) {
  uchar b[4];
  qToBigEndian(n, b);
  return QByteArray(reinterpret_cast<const char*>(b), 4);
}

TEST(SingleInstanceName, FromTheProgramAndTheUserInAPrivateFolderOnly) {
  TempDir mine, open;
  chmod(mine.path().c_str(), 0700);
  chmod(open.path().c_str(), 0755);
  const QString suffix = QStringLiteral("/Vocalith.exe-") + QString::number(getuid());
  const struct {
    const char* what;
    std::optional<std::string> runtime;
    QString folder;
  } cases[] = {
      {"private runtime folder", mine.path(), QString::fromStdString(mine.path())},
      {"runtime folder others can read", open.path(), QDir::tempPath()},
      {"relative runtime folder", std::string("run"), QDir::tempPath()},
      {"no runtime folder", std::nullopt, QDir::tempPath()},
  };
  for (const auto& c : cases) {
    vltest::ScopedEnv env("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(vlui::InstanceServerName(), c.folder + suffix) << c.what;
  }
}

TEST(SingleInstanceMessage, RoundTripsAndRefusesWhatDoesNotAddUp) {
  const QStringList lists[] = {
      {},
      {QString()},
      {QStringLiteral("/home/u/文档/读我.txt"), QStringLiteral("/tmp/line\nbreak.txt"), QStringLiteral("-x")},
  };
  for (const QStringList& l : lists) {
    QStringList back{QStringLiteral("stale")};
    EXPECT_EQ(DecodeArguments(EncodeArguments(l), 1 << 20, &back), DecodeResult::kDone);
    EXPECT_EQ(back, l);
  }
  const QByteArray two = EncodeArguments({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
  QStringList out;
  for (int n = 0; n < two.size(); ++n)
    EXPECT_EQ(DecodeArguments(two.left(n), 1 << 20, &out), DecodeResult::kNeedMore) << n << " bytes";

  const struct {
    const char* what;
    QByteArray bytes;
    int maxBytes;
  } bad[] = {
      {"body over the limit", Be32(2000) + QByteArray(2000, 'x'), 1000},
      {"huge length, nothing after it", Be32(0xffffffffu), 1 << 20},
      {"bytes after the message", two + "x", 1 << 20},
      {"entry longer than the body", Be32(8) + Be32(100) + "abcd", 1 << 20},
      {"entry header cut", Be32(2) + QByteArray(2, '\0'), 1 << 20},
  };
  for (const auto& c : bad) EXPECT_EQ(DecodeArguments(c.bytes, c.maxBytes, &out), DecodeResult::kBad) << c.what;
}

TEST(SingleInstanceMessage, RelativeArgumentsBecomeAbsolute) {
  const QStringList got = vlui::AbsoluteArguments({QStringLiteral("a.txt"), QStringLiteral("/x/b.txt"), QString()});
  ASSERT_EQ(got.size(), 3);
  EXPECT_EQ(got[0], QDir::current().absoluteFilePath(QStringLiteral("a.txt")));
  EXPECT_EQ(got[1], QStringLiteral("/x/b.txt"));
  EXPECT_EQ(got[2], QString());
}

// Only a hang runs into it.
constexpr int kHangGuardMs = 60000;
// Beyond the guard: a sender is never dropped for its time within a test.
constexpr int kMinutesMs = 10 * 60 * 1000;

// A listener under `name` in `dir` giving each sender `clientTimeoutMs`.
std::unique_ptr<vlui::SingleInstance> Listening(const TempDir& dir, const char* name, int clientTimeoutMs) {
  vlui::InstanceLimits limits;
  limits.clientTimeoutMs = clientTimeoutMs;
  limits.maxBytes = 4096;
  auto instance = std::make_unique<vlui::SingleInstance>(QString::fromStdString(dir.file(name)), limits);
  if (!instance->Claim() || !instance->listening()) return nullptr;
  return instance;
}

// Sends raw bytes; true when the server hung up within `ms`.
bool DroppedAfter(const vlui::SingleInstance& instance, const QByteArray& bytes, int ms, QByteArray* answer = nullptr) {
  QLocalSocket s;
  s.connectToServer(instance.name());
  if (!WaitFor([&] { return s.state() == QLocalSocket::ConnectedState; }, kHangGuardMs)) return false;
  s.write(bytes);
  const bool gone = WaitFor([&] { return s.state() == QLocalSocket::UnconnectedState; }, ms);
  if (answer) *answer = s.readAll();
  return gone;
}

// The listening side, with a sender in this process (driven by the loop).
// Its senders have minutes: none is dropped for its time.
class SingleInstanceServer : public ::testing::Test {
 protected:
  void SetUp() override {
    instance_ = Listening(dir_, "Vocalith.exe-t", kMinutesMs);
    ASSERT_NE(instance_, nullptr);
  }

  TempDir dir_;
  std::unique_ptr<vlui::SingleInstance> instance_;
};

TEST_F(SingleInstanceServer, ASecondClaimOfTheSameNameLoses) {
  vlui::SingleInstance other(instance_->name());
  EXPECT_FALSE(other.Claim());
  EXPECT_FALSE(other.listening());
  instance_->Release();
  EXPECT_TRUE(other.Claim()) << "the name is free once released";
}

TEST_F(SingleInstanceServer, WholeMessageIsAnsweredAndReported) {
  QSignalSpy received(instance_.get(), &vlui::SingleInstance::argumentsReceived);
  QByteArray answer;
  const QByteArray message = EncodeArguments({QStringLiteral("/a.txt")});
  // Sent in two pieces, as a slow sender would.
  QLocalSocket s;
  s.connectToServer(instance_->name());
  ASSERT_TRUE(WaitFor([&] { return s.state() == QLocalSocket::ConnectedState; }, 2000));
  s.write(message.left(5));
  WaitFor([] { return false; }, 50);
  s.write(message.mid(5));
  ASSERT_TRUE(WaitFor([&] { return received.count() == 1; }, 2000));
  EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("/a.txt")});
  WaitFor([&] { return s.bytesAvailable() > 0; }, 1000);
  EXPECT_EQ(s.readAll(), QByteArray(1, '\1'));
}

TEST_F(SingleInstanceServer, BrokenSendersAreDroppedWithoutAReport) {
  const QByteArray ack(1, '\1');
  QSignalSpy received(instance_.get(), &vlui::SingleInstance::argumentsReceived);
  // With minutes to spare, only what these sent can have them dropped.
  EXPECT_TRUE(DroppedAfter(*instance_, Be32(100000) + "abc", kHangGuardMs)) << "too long";
  EXPECT_TRUE(DroppedAfter(*instance_, Be32(8) + Be32(100) + "abcd", kHangGuardMs)) << "entry past the body";

  // A sender that has not finished, or not begun, is held while it has
  // time: a good sender coming after them is answered and they stay.
  QLocalSocket unfinished, silent;
  unfinished.connectToServer(instance_->name());
  silent.connectToServer(instance_->name());
  ASSERT_TRUE(WaitFor([&] { return unfinished.state() == QLocalSocket::ConnectedState; }, kHangGuardMs));
  ASSERT_TRUE(WaitFor([&] { return silent.state() == QLocalSocket::ConnectedState; }, kHangGuardMs));
  unfinished.write(Be32(10) + "abc");
  unfinished.flush();
  QByteArray answer;
  EXPECT_TRUE(DroppedAfter(*instance_, EncodeArguments({}), kHangGuardMs, &answer));
  EXPECT_EQ(answer, ack);
  ASSERT_TRUE(WaitFor([&] { return received.count() == 1; }, kHangGuardMs));
  EXPECT_EQ(unfinished.state(), QLocalSocket::ConnectedState) << "dropped before its time was up";
  EXPECT_EQ(silent.state(), QLocalSocket::ConnectedState) << "dropped before its time was up";

  // With 300 ms each, the same two are dropped once their time is up.
  auto hasty = Listening(dir_, "Vocalith.exe-h", 300);
  ASSERT_NE(hasty, nullptr);
  QSignalSpy hastyReceived(hasty.get(), &vlui::SingleInstance::argumentsReceived);
  EXPECT_TRUE(DroppedAfter(*hasty, Be32(10) + "abc", kHangGuardMs)) << "hung: a sender that never finishes";
  EXPECT_TRUE(DroppedAfter(*hasty, QByteArray(), kHangGuardMs)) << "hung: a sender that says nothing";
  // The listener still serves a good sender afterwards.
  answer.clear();
  EXPECT_TRUE(DroppedAfter(*hasty, EncodeArguments({}), kHangGuardMs, &answer));
  EXPECT_EQ(answer, ack);
  ASSERT_TRUE(WaitFor([&] { return hastyReceived.count() == 1; }, kHangGuardMs));
  WaitFor([] { return false; }, 50);
  EXPECT_EQ(received.count(), 1) << "only the good sender is reported";
  EXPECT_EQ(hastyReceived.count(), 1) << "only the good sender is reported";
}

// Runs the hand-over on a thread of its own while this thread's loop
// serves the first instance; nullopt when it did not end within the guard.
std::optional<bool> HandOverWhileServing(vlui::SingleInstance& client) {
  std::future<bool> handing =
      std::async(std::launch::async, [&] { return client.HandOver({QStringLiteral("/a.txt")}); });
  if (!WaitFor([&] { return handing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kHangGuardMs))
    return std::nullopt;
  return handing.get();
}

// The second instance never waits long for a first one that does not
// answer: none listening, or one that accepts and never replies. Here the
// first one starts listening, or answers, only after 4 s: past the 300 ms
// given, within the 5 s the hand-over would wait if it ignored them.
TEST(SingleInstanceHandOver, BoundedWhenTheRunningInstanceDoesNotAnswer) {
  constexpr int kLateMs = 4000;
  TempDir dir;
  vlui::InstanceLimits limits;
  limits.handOverTimeoutMs = 300;
  ASSERT_GT(vlui::InstanceLimits{}.handOverTimeoutMs, kLateMs);
  {
    const QString name = QString::fromStdString(dir.file("Vocalith.exe-t"));
    vlui::SingleInstance client(name, limits);
    vlui::SingleInstance late(name);
    QSignalSpy received(&late, &vlui::SingleInstance::argumentsReceived);
    QTimer::singleShot(kLateMs, &late, [&] { late.Claim(); });
    const std::optional<bool> handedOver = HandOverWhileServing(client);
    ASSERT_TRUE(handedOver.has_value()) << "hung";
    EXPECT_FALSE(*handedOver) << "waited for the late listener";
    EXPECT_EQ(received.count(), 0);
  }

  const QString name = QString::fromStdString(dir.file("Vocalith.exe-m"));
  vlui::SingleInstance client(name, limits);
  QLocalServer mute;
  ASSERT_TRUE(mute.listen(name));
  QByteArray heard;
  QObject::connect(&mute, &QLocalServer::newConnection, [&] {
    QLocalSocket* s = mute.nextPendingConnection();
    QObject::connect(s, &QLocalSocket::readyRead, [&heard, s] { heard += s->readAll(); });
    QTimer::singleShot(kLateMs, s, [s] { s->write(QByteArray(1, '\1')); });
  });
  const std::optional<bool> handedOver = HandOverWhileServing(client);
  ASSERT_TRUE(handedOver.has_value()) << "hung";
  EXPECT_FALSE(*handedOver) << "waited for the late answer";
  EXPECT_TRUE(WaitFor([&] { return heard == EncodeArguments({QStringLiteral("/a.txt")}); }, kHangGuardMs))
      << "the message never arrived whole";
}

}  // namespace
