#pragma once
// Plays the try-listen sounds without ever holding up the window: a preview
// replaces whatever still plays; the sample is cut after a fixed time. With
// no audio device, or a file that cannot be played, nothing is heard and the
// caller is told why, in the window's language.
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

  // "" when the file began to play; else why nothing will be heard.
  QString PlayPreviewFile(const QString& path);
  // Plays at most `ms` milliseconds of the file; as above.
  QString PlaySample(const QString& path, int ms);
  void Stop();

  // The file last handed to the player ("" when nothing was started).
  QString lastStarted() const { return lastStarted_; }
  bool HasAudioDevice() const;

 signals:
  // A file that began to play could not be played after all.
  void playFailed(const QString& reason);

 private:
  QString Start(const QString& path);

  QMediaPlayer* player_ = nullptr;
  QAudioOutput* output_ = nullptr;
  QTimer cut_;
  QString lastStarted_;
};

}  // namespace vlui
