/*
 * Draws a ring of white dots and moves the brightest one place on every 80 ms, a full turn in 960
 * ms; the timer runs only between the show and hide events.
 */
#include "ui/spinner_widget.h"

#include <QPainter>

namespace vlui {

namespace {
constexpr int kDots = 12;
}

SpinnerWidget::SpinnerWidget(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(80);
  connect(&timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kDots;
    update();
  });
}

void SpinnerWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  // For a side of 140 the radius is 56 and a dot's own radius 10, so the ring reaches 66 of the 70
  // available.
  const qreal radius = side / 2 - side / 10;
  const qreal dot = side / 14;
  p.translate(width() / 2.0, height() / 2.0);
  for (int i = 0; i < kDots; ++i) {
    // Adding kDots keeps the remainder from going negative: at step 0, dot 1 has age 11 and the
    // faintest alpha, 0.25.
    const int age = (step_ - i + kDots) % kDots;  // 0 is the newest dot
    QColor c(255, 255, 255);
    c.setAlphaF(1.0 - 0.75 * age / (kDots - 1));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.save();
    p.rotate(360.0 * i / kDots);
    p.drawEllipse(QPointF(0, -radius), dot, dot);
    p.restore();
  }
}

void SpinnerWidget::showEvent(QShowEvent*) { timer_.start(); }
void SpinnerWidget::hideEvent(QHideEvent*) { timer_.stop(); }

}  // namespace vlui
