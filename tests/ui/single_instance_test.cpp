// The single instance's name, its hand-over message, and the listening
// side's answer to senders that break the protocol.
#include "ui/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtEndian>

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

// The listening side, with a sender in this process (driven by the loop).
class SingleInstanceServer : public ::testing::Test {
 protected:
  void SetUp() override {
    vlui::InstanceLimits limits;
    limits.clientTimeoutMs = 300;
    limits.maxBytes = 4096;
    instance_ = std::make_unique<vlui::SingleInstance>(QString::fromStdString(dir_.file("Vocalith.exe-t")), limits);
    ASSERT_TRUE(instance_->Claim());
    ASSERT_TRUE(instance_->listening());
  }
  // Sends raw bytes; true when the server hung up within `ms`.
  bool DroppedAfter(const QByteArray& bytes, int ms, QByteArray* answer = nullptr) {
    QLocalSocket s;
    s.connectToServer(instance_->name());
    if (!WaitFor([&] { return s.state() == QLocalSocket::ConnectedState; }, 2000)) return false;
    s.write(bytes);
    const bool gone = WaitFor([&] { return s.state() == QLocalSocket::UnconnectedState; }, ms);
    if (answer) *answer = s.readAll();
    return gone;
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
  QSignalSpy received(instance_.get(), &vlui::SingleInstance::argumentsReceived);
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(DroppedAfter(Be32(10) + "abc", 3000)) << "a sender that never finishes";
  EXPECT_GE(clock.elapsed(), 250);
  EXPECT_TRUE(DroppedAfter(Be32(100000) + "abc", 3000)) << "too long";
  EXPECT_TRUE(DroppedAfter(Be32(8) + Be32(100) + "abcd", 3000)) << "entry past the body";
  EXPECT_TRUE(DroppedAfter(QByteArray(), 3000)) << "a sender that says nothing";
  WaitFor([] { return false; }, 50);
  EXPECT_EQ(received.count(), 0);
  // The listener still serves a good sender afterwards.
  QByteArray answer;
  EXPECT_TRUE(DroppedAfter(EncodeArguments({}), 3000, &answer));
  EXPECT_EQ(answer, QByteArray(1, '\1'));
  ASSERT_TRUE(WaitFor([&] { return received.count() == 1; }, 1000));
}

// The second instance never waits long for a first one that does not
// answer: none listening, or one that accepts and never replies.
TEST(SingleInstanceHandOver, BoundedWhenTheRunningInstanceDoesNotAnswer) {
  TempDir dir;
  const QString name = QString::fromStdString(dir.file("Vocalith.exe-t"));
  vlui::InstanceLimits limits;
  limits.handOverTimeoutMs = 300;
  vlui::SingleInstance client(name, limits);
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(client.HandOver({QStringLiteral("/a.txt")}));
  EXPECT_LT(clock.elapsed(), 3000);

  QLocalServer mute;
  ASSERT_TRUE(mute.listen(name));
  clock.restart();
  EXPECT_FALSE(client.HandOver({QStringLiteral("/a.txt")}));
  EXPECT_LT(clock.elapsed(), 3000);
}

}  // namespace
