#pragma once
// The progress cover shown over the main window while typed text is being
// converted: a turning picture with the counter, a line of text and a close
// button that only changes the text (the job is not stopped by it).
#include <QWidget>

namespace Ui {
class LoadingDlg;
}

namespace vlui {

class LoadingDlg : public QWidget {
  Q_OBJECT
 public:
  // Lies over `owner` (a child of it, so it needs no compositor to look
  // translucent) and follows its size.
  explicit LoadingDlg(QWidget* owner);
  ~LoadingDlg() override;

  void SetCounter(int done, int total);
  void CenterOnOwner();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Ui::LoadingDlg* ui_;
};

}  // namespace vlui
