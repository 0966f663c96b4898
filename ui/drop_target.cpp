#include "ui/drop_target.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "ui/path_text.h"

namespace vlui {

void CDropTarget::Register(QWidget* area) {
  area->setAcceptDrops(true);
  area->installEventFilter(this);
  // An editor takes drops on its viewport, not on itself.
  if (auto* scroll = area->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"), Qt::FindDirectChildrenOnly)) {
    scroll->setAcceptDrops(true);
    scroll->installEventFilter(this);
  }
}

// From the address's own percent-encoded bytes: toLocalFile() would put
// U+FFFD in place of a name's bytes that are not UTF-8.
QStringList CDropTarget::LocalPaths(const QList<QUrl>& urls) {
  QStringList paths;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    paths << PathText(bytes.toStdString());
  }
  return paths;
}

bool CDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDropEvent*>(event);
      if (!e->mimeData()->hasUrls()) return false;  // text dragged into the editor stays the editor's
      e->setDropAction(Qt::LinkAction);
      e->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      if (!e->mimeData()->hasUrls()) return false;
      const QStringList paths = LocalPaths(e->mimeData()->urls());
      e->setDropAction(Qt::LinkAction);
      e->accept();
      if (!paths.isEmpty()) handler_.OnFileDrop(paths);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace vlui
