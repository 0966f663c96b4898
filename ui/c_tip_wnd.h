#pragma once
// A short notice beside a control: shown without taking the focus, one of
// its corners pinned to a screen point, gone after 3 s.
#include <QPainterPath>
#include <QWidget>

namespace Ui {
class CTipWnd;
}

namespace vlui {

class CTipWnd : public QWidget {
  Q_OBJECT
 public:
  enum Corner { kTopLeft = 0, kBottomLeft = 1, kTopRight = 2, kBottomRight = 3 };

  // Creates, shows and later deletes the window; returns it for tests.
  static CTipWnd* Show(int x, int y, int corner, const QString& text);
  ~CTipWnd() override;

  static constexpr int kLifetimeMs = 3000;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CTipWnd(int x, int y, int corner);
  void Anchor();
  QPainterPath Bubble() const;  // the box with its tail, in the widget's frame

  Ui::CTipWnd* ui_;
  int x_, y_, corner_;
};

}  // namespace vlui
