// The single instance's name, its hand-over message, and the listening
// side's answer to senders that break the protocol.
#include "ui/single_instance.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/ui/qt_app_environment.h"
#include "ui/path_text.h"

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

// A name is bytes: one that is not UTF-8 keeps them from the command line
// through the hand-over message and back, and still names its file.
TEST(SingleInstanceMessage, NamesThatAreNotUtf8KeepTheirBytes) {
  const std::string names[] = {
      "plain.txt",          "中文.txt",       "caf\xE9.txt",        "\xFF\xFE\x80",
      "\xC0\xAF.txt",       "\xED\xA0\x80.txt", "a\xE4\xB8",          "real \xEF\xBF\xBD.txt",
      "emoji \xF0\x9F\x98\x80\x80", "live\xE2\x80\xAEtxt.exe.txt",
  };
  for (const std::string& name : names) {
    const QString text = vlui::PathText(name);
    EXPECT_EQ(vlui::PathBytes(text), name);
    QStringList back;
    ASSERT_EQ(DecodeArguments(EncodeArguments({text}), 1 << 20, &back), DecodeResult::kDone);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(vlui::PathBytes(back[0]), name);
    const QStringList absolute = vlui::AbsoluteArguments({text});
    EXPECT_EQ(vlui::PathBytes(absolute[0]), vlui::PathBytes(QDir::currentPath()) + "/" + name);
  }
  // The arguments come from argv itself.
  std::string program = "vocalith", first = "caf\xE9.txt", second = "/tmp/b.txt";
  char* argv[] = {program.data(), first.data(), second.data(), nullptr};
  const QStringList arguments = vlui::PathArguments(3, argv);
  ASSERT_EQ(arguments.size(), 2);
  EXPECT_EQ(vlui::PathBytes(arguments[0]), first);
  EXPECT_EQ(arguments[1], QStringLiteral("/tmp/b.txt"));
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

// Another user on the machine: a child process dropped to nobody. Only
// root can drop; elsewhere these tests are skipped.
constexpr uid_t kNobody = 65534;

// A child process that became nobody; its answer comes through a pipe
// (the toolkit may reap children itself, so their exit status is not kept).
struct NobodyChild {
  pid_t pid = -1;
  int answer = -1;  // read end
};

// Forks a child that becomes nobody and answers body()'s value (3 when it
// could not drop). The body may use plain system calls only (the parent
// has threads).
NobodyChild StartAsNobody(int (*body)(const void*), const void* data) {
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid != 0) {
    close(answer[1]);
    fcntl(answer[0], F_SETFL, O_NONBLOCK);
    return {pid, answer[0]};
  }
  alarm(120);  // the child's own hang guard
  char result = 3;
  if (setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
      setresuid(kNobody, kNobody, kNobody) == 0)
    result = static_cast<char>(body(data));
  if (write(answer[1], &result, 1) != 1) _exit(4);
  _exit(0);
}

// The child's answer, serving this thread's loop meanwhile; -1 when it
// gave none within the guard.
int EndOf(const NobodyChild& child) {
  if (child.pid < 0) return -1;
  char result = -1;
  bool answered = false;
  WaitFor([&] { return answered = answered || read(child.answer, &result, 1) == 1; }, kHangGuardMs);
  close(child.answer);
  if (!answered) kill(child.pid, SIGKILL);
  waitpid(child.pid, nullptr, WNOHANG);
  return answered ? result : -1;
}

struct SocketJob {
  sockaddr_un address{};
  QByteArray message;  // what a sender sends
  int ready = -1;      // a listener writes one byte here once it listens
};

sockaddr_un AddressOf(const QString& name) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name);
  std::memcpy(a.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof a.sun_path - 1));
  return a;
}

// Sender as nobody: 0 when the listener hung up without its answer, 1 when
// it answered, 2 when the socket could not be reached at all.
int SendAndListen(const void* data) {
  const auto* job = static_cast<const SocketJob*>(data);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&job->address), sizeof job->address) != 0) return 2;
  if (write(fd, job->message.constData(), static_cast<size_t>(job->message.size())) < 0) return 0;
  char ack = 0;
  return read(fd, &ack, 1) == 1 ? 1 : 0;
}

// Listener as nobody: 0 when the one connection it accepts sends nothing,
// 1 when it sends bytes, 2 when it cannot listen.
int ListenAndRead(const void* data) {
  const auto* job = static_cast<const SocketJob*>(data);
  umask(0);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&job->address), sizeof job->address) != 0 ||
      listen(fd, 4) != 0)
    return 2;
  const char one = 1;
  if (write(job->ready, &one, 1) != 1) return 2;
  const int peer = accept(fd, nullptr, nullptr);
  if (peer < 0) return 2;
  char byte = 0;
  return read(peer, &byte, 1) == 1 ? 1 : 0;
}

// A socket that another user can reach (a shared folder, a lax mode): the
// peer check alone keeps that user's files and messages out.
TEST(SingleInstancePeers, ASenderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a child as another user";
  TempDir dir;
  auto instance = Listening(dir, "Vocalith.exe-t", kMinutesMs);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(QFile::encodeName(instance->name()).constData(), 0777), 0);
  QSignalSpy received(instance.get(), &vlui::SingleInstance::argumentsReceived);
  SocketJob job;
  job.address = AddressOf(instance->name());
  job.message = EncodeArguments({QStringLiteral("/tmp/from-another-user.txt")});
  EXPECT_EQ(EndOf(StartAsNobody(&SendAndListen, &job)), 0) << "1: answered, 2: not reached, 3: could not drop";
  // This user's message, sent after the other one ended, is taken: the
  // refusal was the peer's. Reports keep their order, so the other one's,
  // had it been taken, would come first.
  const QStringList mine{QStringLiteral("/tmp/mine.txt")};
  QByteArray answer;
  EXPECT_TRUE(DroppedAfter(*instance, EncodeArguments(mine), kHangGuardMs, &answer));
  EXPECT_EQ(answer, QByteArray(1, '\1'));
  ASSERT_TRUE(WaitFor([&] { return received.count() >= 1; }, kHangGuardMs));
  EXPECT_EQ(received.at(0).at(0).toStringList(), mine) << "the other user's files were taken";
}

// A listener of another user under the name never gets the command line.
TEST(SingleInstancePeers, AListenerOfAnotherUserGetsNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a child as another user";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const QString name = QString::fromStdString(dir.file("Vocalith.exe-t"));
  int ready[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  SocketJob job;
  job.address = AddressOf(name);
  job.ready = ready[1];
  const NobodyChild listener = StartAsNobody(&ListenAndRead, &job);
  close(ready[1]);
  char byte = 0;
  const bool listening = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  bool handedOver = false;
  if (listening) {
    vlui::InstanceLimits limits;
    limits.handOverTimeoutMs = 2000;
    vlui::SingleInstance client(name, limits);
    handedOver = client.HandOver({QStringLiteral("/home/u/private.txt")});
  }
  const int heard = EndOf(listener);
  ASSERT_TRUE(listening) << "the child could not listen (exit " << heard << ")";
  EXPECT_FALSE(handedOver);
  EXPECT_EQ(heard, 0) << "the command line went to another user's listener";
}

}  // namespace
