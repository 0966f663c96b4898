#pragma once
// Files and folders dragged from a file manager onto the window's drop
// areas: the paths of the dropped file URLs go to the handler.
#include <QObject>
#include <QStringList>

namespace vlui {

class IFileDropHandler {
 public:
  virtual ~IFileDropHandler() = default;
  virtual void OnFileDrop(const QStringList& paths) = 0;
};

class CDropTarget : public QObject {
 public:
  CDropTarget(IFileDropHandler& handler, QObject* parent) : QObject(parent), handler_(handler) {}
  // Makes `area` accept drops and routes them here.
  void Register(QWidget* area);

  // Local file paths of the URLs, in order; other URLs are skipped.
  static QStringList LocalPaths(const QList<QUrl>& urls);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  IFileDropHandler& handler_;
};

}  // namespace vlui
