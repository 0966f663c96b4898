#pragma once
// One window per user: the first instance listens on a local socket named
// from "Vocalith.exe" and the user id; a later one hands it its command
// line and ends. A lock file held for the instance's life says who is
// first, so the socket left by a killed instance is simply taken over.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "support/fd.h"

class QLocalServer;
class QLocalSocket;

namespace vlui {

class HandOverConnection;

// "Vocalith.exe-<uid>" in the user's runtime folder ($XDG_RUNTIME_DIR when
// it is the user's own private folder, else the system's temp folder):
// another user's instance has another name.
QString InstanceServerName();

// The hand-over message: a 4-byte big-endian byte count of the body, then
// the body: each entry as a 4-byte big-endian byte count and its bytes (a
// name's own bytes, see path_text.h; UTF-8 for any other text).
QByteArray EncodeArguments(const QStringList& arguments);
enum class DecodeResult { kNeedMore, kDone, kBad };
// kBad for a body above maxBytes or an entry running past the body.
DecodeResult DecodeArguments(const QByteArray& received, int maxBytes, QStringList* arguments);

// The command line as the running instance must see it: relative paths
// made absolute against this process's current folder.
QStringList AbsoluteArguments(const QStringList& arguments);

struct InstanceLimits {
  int maxBytes = 1 << 20;        // a longer command line is refused
  int clientTimeoutMs = 5000;    // a sender that never finishes is dropped
  int handOverTimeoutMs = 5000;  // the second instance's wait for the first
};

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  using Limits = InstanceLimits;

  explicit SingleInstance(QString name = InstanceServerName(), Limits limits = Limits(), QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is the one instance and now listens under the
  // name. False only when a live instance holds the name.
  bool Claim();
  // The second instance: sends the arguments to the running one; true once
  // it confirmed receiving them.
  bool HandOver(const QStringList& arguments);
  // Stops listening and lets the name go (also done on destruction).
  void Release();

  const QString& name() const { return name_; }
  bool listening() const;

 signals:
  // On the GUI thread, after the sender's connection has been answered.
  void argumentsReceived(const QStringList& arguments);

 private:
  bool Listen();
  bool RunningInstanceAnswers();
  void Accept();
  void Receive(HandOverConnection* connection);

  QString name_;
  Limits limits_;
  vl::UniqueFd lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace vlui
