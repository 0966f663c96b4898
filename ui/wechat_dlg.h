#pragma once
// The support contact picture, over the dimmed main window.
#include <QDialog>
#include <functional>

namespace Ui {
class WechatDlg;
}

namespace vlui {

class WechatDlg : public QDialog {
  Q_OBJECT
 public:
  // onClose runs when the dialog's close button is clicked (it lifts the
  // main window's dim overlay).
  WechatDlg(QWidget* owner, std::function<void()> onClose);
  ~WechatDlg() override;
  void reject() override;

 private:
  Ui::WechatDlg* ui_;
  std::function<void()> onClose_;
};

}  // namespace vlui
