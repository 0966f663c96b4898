/*
 * Filters the events of a caption widget: a left press becomes a move run by the window system,
 * and a double click calls the given function.
 */
#include "ui/caption_drag.h"

#include <QMouseEvent>
#include <QWindow>

namespace vlui {

CaptionDrag::CaptionDrag(QWidget* caption, std::function<void()> onDoubleClick)
    : QObject(caption), onDoubleClick_(std::move(onDoubleClick)) {
  caption->installEventFilter(this);
}

bool CaptionDrag::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = static_cast<QWidget*>(watched);
  if (event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    // Null until the window has a native handle; the press then takes its normal way.
    QWindow* handle = widget->window()->windowHandle();
    if (me->button() == Qt::LeftButton && handle) {
      handle->startSystemMove();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonDblClick && onDoubleClick_) {
    onDoubleClick_();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vlui
