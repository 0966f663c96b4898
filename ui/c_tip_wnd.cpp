#include "ui/c_tip_wnd.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <QPainterPath>
#include <QTimer>

#include <ui_trylisten.h>

namespace vlui {

CTipWnd::CTipWnd(int x, int y, int corner) : QWidget(nullptr), ui_(new Ui::CTipWnd), x_(x), y_(y), corner_(corner) {
  ui_->setupUi(this);
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  // Only the bubble is drawn: clear around it where a compositor blends,
  // and cut to its shape where none does.
  setAttribute(Qt::WA_TranslucentBackground);
}

QPainterPath CTipWnd::Bubble() const {
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -12);
  QPainterPath path;
  path.addRoundedRect(box, 6, 6);
  QPolygonF tail;
  tail << QPointF(box.left() + 18, box.bottom()) << QPointF(box.left() + 24, rect().bottom() - 1)
       << QPointF(box.left() + 32, box.bottom());
  path.addPolygon(tail);
  path.setFillRule(Qt::WindingFill);
  return path.simplified();
}

CTipWnd::~CTipWnd() { delete ui_; }

CTipWnd* CTipWnd::Show(int x, int y, int corner, const QString& text) {
  auto* w = new CTipWnd(x, y, corner);
  w->ui_->txt_tip->setText(text);
  // Wrapped only past 300 pixels: a short notice stays on one line.
  QLabel* label = w->ui_->txt_tip;
  label->setFixedWidth(std::min(300, label->fontMetrics().horizontalAdvance(text) + 4));
  w->adjustSize();
  w->Anchor();
  w->show();
  QTimer::singleShot(kLifetimeMs, w, &QWidget::close);
  return w;
}

void CTipWnd::Anchor() {
  const bool right = corner_ == kTopRight || corner_ == kBottomRight;
  const bool bottom = corner_ == kBottomLeft || corner_ == kBottomRight;
  move(right ? x_ - width() : x_, bottom ? y_ - height() : y_);
}

void CTipWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QPainterPath outline = Bubble();
  // One pixel round the shape, so the mask never clips the border's edge.
  QPainterPathStroker grow;
  grow.setWidth(2);
  setMask(QRegion(outline.united(grow.createStroke(outline)).toFillPolygon().toPolygon()));
  Anchor();
}

void CTipWnd::paintEvent(QPaintEvent*) {
  // A speech bubble: rounded box with a small tail at the bottom left.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setPen(QColor("#c8d6e5"));
  p.setBrush(QColor("#fffbe6"));
  p.drawPath(Bubble());
}

}  // namespace vlui
