#pragma once
// The loading picture: a ring of dots that turns while the widget is shown.
#include <QTimer>
#include <QWidget>

namespace vlui {

class SpinnerWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SpinnerWidget(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer_;
  int step_ = 0;
};

}  // namespace vlui
