/*
 * Shows a frameless dialog of fixed size that deletes itself on closing and tells its owner
 * through a callback.
 */
#include "ui/wechat_dlg.h"

#include "model/prompter.h"
#include <ui_wechat.h>

namespace vlui {

WechatDlg::WechatDlg(QWidget* owner, std::function<void()> onClose)
    : QDialog(owner), ui_(new Ui::WechatDlg), onClose_(std::move(onClose)) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(334, 464);
  setAttribute(Qt::WA_DeleteOnClose);
  connect(ui_->btn_close, &QPushButton::clicked, this, &WechatDlg::reject);
}

WechatDlg::~WechatDlg() { delete ui_; }

// Esc arrives here too. The callback runs before done(), where WA_DeleteOnClose takes effect.
void WechatDlg::reject() {
  if (onClose_) onClose_();
  done(vl::kTipClosed);
}

}  // namespace vlui
