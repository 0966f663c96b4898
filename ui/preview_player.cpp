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

void PreviewPlayer::Start(const QString& path) {
  Stop();
  lastStarted_ = path;
  if (path.isEmpty() || !QFileInfo(path).isFile() || !HasAudioDevice()) return;
  if (!player_) {
    // Made on first use: the media backend is loaded only when a sound plays.
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::errorOccurred, this, [this] { player_->stop(); });
  }
  player_->setSource(QUrl::fromLocalFile(path));
  player_->play();
}

void PreviewPlayer::PlayPreviewFile(const QString& path) { Start(path); }

void PreviewPlayer::PlaySample(const QString& path, int ms) {
  Start(path);
  cut_.start(ms);
}

void PreviewPlayer::Stop() {
  cut_.stop();
  if (player_) player_->stop();
}

}  // namespace vlui
