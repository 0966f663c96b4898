#pragma once
// Draws a list row's progress bar (or "失败") and its remove button, and
// turns a click on the button into the adapter's remove click.
#include <QStyledItemDelegate>

namespace vlui {

class CTestAdapterFix;

class RowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  RowDelegate(CTestAdapterFix* adapter, QObject* parent) : QStyledItemDelegate(parent), adapter_(adapter) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  // The button's place inside its cell (also used by tests to click it).
  static QRect RemoveButtonRect(const QRect& cell);

 private:
  CTestAdapterFix* adapter_;
};

}  // namespace vlui
