#include "ui/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cstdio>

#include "ui/path_text.h"

namespace vlui {
namespace {

constexpr char kAck = '\1';
constexpr int kHeader = 4;

// Only a folder that is the user's own and closed to others may hold the
// name without the user id doing all the work.
bool PrivateFolder(const QByteArray& path) {
  if (path.isEmpty() || path[0] != '/') return false;
  struct stat st {};
  if (stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

quint32 ReadLength(const char* at) { return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(at)); }

void AppendLength(QByteArray& out, quint32 n) {
  uchar be[kHeader];
  qToBigEndian(n, be);
  out.append(reinterpret_cast<const char*>(be), kHeader);
}

// The peer of a local socket runs as this user: nobody else may hand this
// window files, nor receive the command line meant for it.
bool PeerIsThisUser(qintptr descriptor) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == getuid();
}

}  // namespace

QString InstanceServerName() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const QString folder = PrivateFolder(runtime) ? QString::fromLocal8Bit(runtime) : QDir::tempPath();
  return folder + QStringLiteral("/Vocalith.exe-") + QString::number(getuid());
}

QByteArray EncodeArguments(const QStringList& arguments) {
  QByteArray body;
  for (const QString& a : arguments) {
    const std::string bytes = PathBytes(a);
    AppendLength(body, static_cast<quint32>(bytes.size()));
    body.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  QByteArray message;
  AppendLength(message, static_cast<quint32>(body.size()));
  return message + body;
}

DecodeResult DecodeArguments(const QByteArray& received, int maxBytes, QStringList* arguments) {
  if (received.size() < kHeader) return DecodeResult::kNeedMore;
  const quint32 total = ReadLength(received.constData());
  if (total > static_cast<quint32>(maxBytes)) return DecodeResult::kBad;
  if (static_cast<quint32>(received.size()) < kHeader + total) return DecodeResult::kNeedMore;
  if (static_cast<quint32>(received.size()) > kHeader + total) return DecodeResult::kBad;
  QStringList out;
  quint32 at = kHeader;
  const quint32 end = kHeader + total;
  while (at < end) {
    if (end - at < kHeader) return DecodeResult::kBad;
    const quint32 n = ReadLength(received.constData() + at);
    at += kHeader;
    if (n > end - at) return DecodeResult::kBad;
    out << PathText(std::string(received.constData() + at, n));
    at += n;
  }
  *arguments = out;
  return DecodeResult::kDone;
}

// By the bytes of the current folder and of each name, so that a name that
// is not UTF-8 stays the same file.
QStringList AbsoluteArguments(const QStringList& arguments) {
  char cwd[4096];
  const QString here = getcwd(cwd, sizeof cwd) ? PathText(cwd) : QDir::currentPath();
  QStringList out;
  for (const QString& a : arguments) {
    if (a.isEmpty()) {
      out << a;
      continue;
    }
    out << QDir::cleanPath(a.startsWith(QLatin1Char('/')) ? a : here + QLatin1Char('/') + a);
  }
  return out;
}

SingleInstance::SingleInstance(QString name, Limits limits, QObject* parent)
    : QObject(parent), name_(std::move(name)), limits_(limits) {}

SingleInstance::~SingleInstance() { Release(); }

bool SingleInstance::listening() const { return server_ && server_->isListening(); }

bool SingleInstance::Claim() {
  const QByteArray lockPath = QFile::encodeName(name_ + QStringLiteral(".lock"));
  vl::UniqueFd lock(open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  struct stat st {};
  const bool ownLock = lock && fstat(lock.get(), &st) == 0 && st.st_uid == getuid();
  if (ownLock) {
    if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return false;  // a live instance holds it
    lock_ = std::move(lock);
  } else if (RunningInstanceAnswers()) {
    // No usable lock file (another user's in a shared folder, or none can
    // be made): an instance that answers on the name is the running one.
    return false;
  }
  // This process is the instance: whatever socket lies under the name was
  // left by one that died.
  if (!Listen())
    std::fprintf(stderr, "vocalith: cannot listen on %s; files of later starts open their own window\n",
                 QFile::encodeName(name_).constData());
  return true;
}

bool SingleInstance::RunningInstanceAnswers() {
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (!probe.waitForConnected(500)) return false;
  const bool ours = PeerIsThisUser(probe.socketDescriptor());
  probe.abort();
  return ours;
}

bool SingleInstance::Listen() {
  QLocalServer::removeServer(name_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
  return server_->listen(name_);
}

void SingleInstance::Release() {
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  lock_.reset();
}

// One sender: what it has sent so far, and the time it has left.
class HandOverConnection : public QObject {
 public:
  HandOverConnection(QLocalSocket* socket, int timeoutMs) : QObject(socket), socket_(socket) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Drop(); });
    timer_.start(timeoutMs);
  }
  QLocalSocket* socket() const { return socket_; }
  QByteArray& received() { return received_; }
  void Drop() {
    timer_.stop();
    socket_->abort();
    socket_->deleteLater();
  }
  void Answer() {
    timer_.stop();
    socket_->write(&kAck, 1);
    socket_->flush();
    socket_->disconnectFromServer();
  }

 private:
  QLocalSocket* socket_;
  QByteArray received_;
  QTimer timer_;
};

void SingleInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* connection = new HandOverConnection(socket, limits_.clientTimeoutMs);
    if (!PeerIsThisUser(socket->socketDescriptor())) {
      connection->Drop();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, connection, [this, connection] { Receive(connection); });
  }
}

void SingleInstance::Receive(HandOverConnection* connection) {
  QByteArray& received = connection->received();
  received += connection->socket()->readAll();
  QStringList arguments;
  const DecodeResult r = DecodeArguments(received, limits_.maxBytes, &arguments);
  if (r == DecodeResult::kNeedMore) return;
  if (r == DecodeResult::kBad) {
    connection->Drop();
    return;
  }
  received.clear();
  connection->Answer();
  // Handled once this connection's signal has returned: the receiver may
  // open a dialog with its own event loop.
  QMetaObject::invokeMethod(
      this, [this, arguments] { emit argumentsReceived(arguments); }, Qt::QueuedConnection);
}

bool SingleInstance::HandOver(const QStringList& arguments) {
  const QByteArray message = EncodeArguments(arguments);
  if (message.size() - kHeader > limits_.maxBytes) return false;
  QElapsedTimer clock;
  clock.start();
  QLocalSocket socket;
  // The running instance may have taken the lock a moment ago and not yet
  // be listening: try again until the time is up.
  for (;;) {
    socket.connectToServer(name_);
    if (socket.waitForConnected(500)) break;
    socket.abort();
    if (clock.elapsed() > limits_.handOverTimeoutMs) return false;
    QThread::msleep(100);
  }
  if (!PeerIsThisUser(socket.socketDescriptor())) return false;
  socket.write(message);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(limits_.handOverTimeoutMs)) return false;
  while (socket.bytesAvailable() < 1)
    if (!socket.waitForReadyRead(limits_.handOverTimeoutMs)) return false;
  char ack = 0;
  return socket.read(&ack, 1) == 1 && ack == kAck;
}

}  // namespace vlui
