#pragma once
// Plays the try-listen sounds without ever holding up the window: a preview
// replaces whatever still plays; the sample is cut after a fixed time. With
// no audio device, or a file that cannot be played, nothing is heard and
// nothing is shown.
#include <QObject>
#include <QString>
#include <QTimer>

class QMediaPlayer;
class QAudioOutput;

namespace vlui {

class PreviewPlayer : public QObject {
  Q_OBJECT
 public:
  explicit PreviewPlayer(QObject* parent = nullptr);
  ~PreviewPlayer() override;

  void PlayPreviewFile(const QString& path);
  // Plays at most `ms` milliseconds of the file.
  void PlaySample(const QString& path, int ms);
  void Stop();

  // The file last handed to the player ("" when nothing was started).
  QString lastStarted() const { return lastStarted_; }
  bool HasAudioDevice() const;

 private:
  void Start(const QString& path);

  QMediaPlayer* player_ = nullptr;
  QAudioOutput* output_ = nullptr;
  QTimer cut_;
  QString lastStarted_;
};

}  // namespace vlui
