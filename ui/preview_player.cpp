/*
 * Plays one local file at a time through a player created on first use. Both public play calls go
 * through Start, which stops the previous sound, checks the file and the device, and returns a
 * reason or an empty string. Errors the player reports later arrive through playFailed instead.
 */
#include "ui/preview_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace vlui {

PreviewPlayer::PreviewPlayer(QObject* parent) : QObject(parent) {
  cut_.setSingleShot(true);
  connect(&cut_, &QTimer::timeout, this, &PreviewPlayer::Stop);
}

PreviewPlayer::~PreviewPlayer() { Stop(); }

bool PreviewPlayer::HasAudioDevice() const { return !QMediaDevices::defaultAudioOutput().isNull(); }

QString PreviewPlayer::Start(const QString& path) {
  Stop();
  lastStarted_ = path;
  if (path.isEmpty() || !QFileInfo(path).isFile()) return tr("试听的音频没有生成，无法播放。");
  if (!HasAudioDevice()) return tr("没有可用的音频输出设备，无法试听。");
  if (!player_) {
    // Made on first use: the media backend is loaded only when a sound plays.
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::errorOccurred, this, [this] {
      player_->stop();
      emit playFailed(tr("试听的音频无法播放：%1").arg(player_->errorString()));
    });
  }
  player_->setSource(QUrl::fromLocalFile(path));
  player_->play();
  return {};
}

QString PreviewPlayer::PlayPreviewFile(const QString& path) { return Start(path); }

QString PreviewPlayer::PlaySample(const QString& path, int ms) {
  const QString why = Start(path);
  // Started after Start, whose Stop call would cancel it. That same call keeps an earlier sample's
  // timer from cutting a later preview short.
  cut_.start(ms);
  return why;
}

void PreviewPlayer::Stop() {
  cut_.stop();
  if (player_) player_->stop();
}

}  // namespace vlui
