/*
 * Paints list cells and catches the click on the remove cell. Ordinary columns go to the base
 * class; the progress and remove columns get only their background from the style, and their
 * content is painted over it. Painting and click testing both take the button's place from
 * RemoveButtonRect, so the picture and its target move together.
 */
#include "ui/row_delegate.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "ui/c_test_adapter_fix.h"

namespace vlui {

QRect RowDelegate::RemoveButtonRect(const QRect& cell) {
  // Centred by taking half the size, 9 and 10 pixels, from the cell's centre.
  const QSize size(18, 20);
  return QRect(cell.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

void RowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  const int column = index.column();
  if (column != CTestAdapterFix::kProgress && column != CTestAdapterFix::kRemove) {
    // Cutting in the middle keeps both ends of a long text readable.
    opt.textElideMode = Qt::ElideMiddle;
    QStyledItemDelegate::paint(p, opt, index);
  } else {
    // Background and selection only; the cell's content is drawn below.
    opt.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
  }
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (column == CTestAdapterFix::kProgress) {
    const QString label = index.data(Qt::DisplayRole).toString();
    if (index.data(CTestAdapterFix::kFailedRole).toBool()) {
      p->setPen(QColor("#e53935"));
      p->drawText(option.rect, Qt::AlignCenter, label);
    } else {
      const double value = index.data(CTestAdapterFix::kProgressRole).toDouble();
      QRect bar = option.rect.adjusted(10, 0, -10, 0);
      bar.setHeight(16);
      bar.moveCenter(option.rect.center());
      p->setPen(Qt::NoPen);
      p->setBrush(QColor("#e3e8ef"));
      p->drawRoundedRect(bar, 8, 8);
      QRect filled = bar;
      // The value is a fraction, clamped so that the fill stays inside the bar: at a width of 200,
      // 0.25 fills 50 pixels and 1.3 fills 200.
      filled.setWidth(static_cast<int>(bar.width() * std::min(1.0, std::max(0.0, value))));
      if (filled.width() > 0) {
        p->setBrush(QColor("#1e88e5"));
        p->drawRoundedRect(filled, 8, 8);
      }
      // Past one half the fill lies under the middle of the centred label, so the label turns from
      // dark to white.
      p->setPen(value > 0.5 ? QColor("#ffffff") : QColor("#37474f"));
      QFont f = p->font();
      f.setPointSizeF(f.pointSizeF() * 0.85);
      p->setFont(f);
      p->drawText(bar, Qt::AlignCenter, label);
    }
  }
  if (column == CTestAdapterFix::kRemove) {
    static const QIcon icon(QStringLiteral(":/art/remove.svg"));
    icon.paint(p, RemoveButtonRect(option.rect));
  }
  p->setPen(QColor("#eceff1"));
  p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  p->restore();
}

bool RowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
  if (event->type() == QEvent::MouseButtonRelease && index.column() == CTestAdapterFix::kRemove) {
    auto* me = static_cast<QMouseEvent*>(event);
    // Six more pixels on each side make the 18 by 20 button a 30 by 32 target.
    if (me->button() == Qt::LeftButton && RemoveButtonRect(option.rect).adjusted(-6, -6, 6, 6).contains(me->pos())) {
      // After the view has finished with this event: the click may remove the row.
      const int row = index.row();
      CTestAdapterFix* adapter = adapter_;
      // With the adapter as the timer's context, the call is dropped if the adapter is destroyed
      // first.
      QTimer::singleShot(0, adapter, [adapter, row] { adapter->RemoveClicked(row); });
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace vlui
