/*
 * A translucent child widget that covers its owner during long work. SetCounter and ShowClosing
 * switch it between a stoppable run and a wait that cannot be stopped; the caller then places and
 * shows it.
 */
#include "ui/loading_dlg.h"

#include <QEvent>
#include <QPainter>

#include <ui_loading.h>

namespace vlui {

LoadingDlg::LoadingDlg(QWidget* owner, std::function<void()> stop) : QWidget(owner), ui_(new Ui::LoadingDlg) {
  ui_->setupUi(this);
  connect(ui_->btn_close, &QPushButton::clicked, this, [this, stop] {
    ui_->text_describe->setText(tr("正在结束当前操作..."));
    // Hidden before stop runs, so it cannot be pressed again until SetCounter brings it back.
    ui_->btn_close->setVisible(false);
    if (stop) stop();
  });
  owner->installEventFilter(this);
  // Without this, Qt would show the child together with its owner.
  hide();
}

LoadingDlg::~LoadingDlg() { delete ui_; }

void LoadingDlg::SetCounter(int done, int total) {
  ui_->text_loading->setText(QStringLiteral("%1/%2").arg(done).arg(total));
  ui_->text_describe->setText(tr("请稍候，正在努力处理中..."));
  ui_->btn_close->setVisible(true);
}

void LoadingDlg::ShowClosing(const QString& text) {
  ui_->text_loading->clear();
  ui_->text_describe->setText(text);
  ui_->btn_close->setVisible(false);
}

void LoadingDlg::CenterOnOwner() {
  // Takes the owner's whole area; the layout inside does the centring.
  if (parentWidget()) setGeometry(parentWidget()->rect());
  raise();
}

// The window dims; the counter and its line sit on a solid card, so what is
// typed beneath never shows through them.
void LoadingDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 110));
  QRect card;
  for (QWidget* part : {static_cast<QWidget*>(ui_->gif_loading), static_cast<QWidget*>(ui_->text_describe),
                        static_cast<QWidget*>(ui_->btn_close)})
    if (part->isVisible()) card |= part->geometry();
  // With no part visible, only the dimming is drawn.
  if (card.isEmpty()) return;
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(38, 50, 56));
  p.drawRoundedRect(card.adjusted(-28, -20, 28, 20), 12, 12);
}

bool LoadingDlg::eventFilter(QObject* watched, QEvent* event) {
  // Only watches the resize; the event still reaches the owner.
  if (watched == parentWidget() && event->type() == QEvent::Resize) CenterOnOwner();
  return QWidget::eventFilter(watched, event);
}

}  // namespace vlui
