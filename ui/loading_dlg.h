#pragma once
// The progress cover shown over the main window while typed text is being
// converted: a turning picture with the counter, a line of text and a close
// button that stops the conversion (nothing of the text is written).
#include <QWidget>

#include <functional>

namespace Ui {
class LoadingDlg;
}

namespace vlui {

class LoadingDlg : public QWidget {
  Q_OBJECT
 public:
  // Lies over `owner` (a child of it, so it needs no compositor to look
  // translucent) and follows its size.
  // stop is called once per showing, when its close button is pressed.
  LoadingDlg(QWidget* owner, std::function<void()> stop);
  ~LoadingDlg() override;

  void SetCounter(int done, int total);
  // The wait at close: the turning picture and `text`, no counter, no close.
  void ShowClosing(const QString& text);
  void CenterOnOwner();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Ui::LoadingDlg* ui_;
};

}  // namespace vlui
