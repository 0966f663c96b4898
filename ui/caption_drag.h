#pragma once
// Lets a frameless window be moved by dragging its caption bar.
#include <QObject>
#include <QWidget>

#include <functional>

namespace vlui {

class CaptionDrag : public QObject {
 public:
  // Installs itself on `caption`; a double click calls onDoubleClick.
  explicit CaptionDrag(QWidget* caption, std::function<void()> onDoubleClick = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> onDoubleClick_;
};

}  // namespace vlui
