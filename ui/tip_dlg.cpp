#include "ui/tip_dlg.h"

#include <QStyle>

#include "ui/caption_drag.h"
#include <ui_tip.h>

namespace vlui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void SetSkin(QWidget* w, const char* skin) {
  w->setProperty("skin", skin);
  w->style()->unpolish(w);
  w->style()->polish(w);
}

}  // namespace

TipDlg::TipDlg(const vl::TipText& tip, QWidget* parent) : QDialog(parent), ui_(new Ui::TipDlg) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(320, 220);
  setModal(true);
  setWindowTitle(Q(tip.title));
  new CaptionDrag(ui_->tip_caption);
  ui_->title_name->setText(Q(tip.title));
  ui_->pro_text->setText(Q(tip.headline));
  ui_->flush_str1->setText(Q(tip.line1));
  ui_->flush_str2->setText(Q(tip.line2));
  ui_->flush_str3->setText(Q(tip.line3));
  ui_->btn_dir_ok->setText(Q(tip.okText));
  ui_->btn_dir_cancel->setText(Q(tip.cancelText));
  if (tip.mode == 1) {
    ui_->btn_dir_ok->setVisible(false);
    SetSkin(ui_->btn_dir_cancel, "strong");
    ui_->btn_dir_cancel->setFixedSize(60, 30);
    ui_->btn_dir_cancel->setDefault(true);
    ui_->btn_dir_cancel->setFocus();
  } else {
    ui_->btn_dir_ok->setVisible(true);
    SetSkin(ui_->btn_dir_ok, "strong");
    SetSkin(ui_->btn_dir_cancel, "normal");
    ui_->btn_dir_cancel->setFixedSize(100, 30);
    ui_->btn_dir_ok->setFocus();
  }
  connect(ui_->btn_dir_ok, &QPushButton::clicked, this, [this] { done(vl::kTipOk); });
  connect(ui_->btn_dir_cancel, &QPushButton::clicked, this, [this] { done(vl::kTipCancel); });
  connect(ui_->btn_close, &QPushButton::clicked, this, [this] { done(vl::kTipClosed); });
}

TipDlg::~TipDlg() { delete ui_; }

vl::TipText Notice(const QString& line1, const QString& line2, const QString& button) {
  vl::TipText t;
  t.title = QObject::tr("提示").toStdString();
  t.line1 = line1.toStdString();
  t.line2 = line2.toStdString();
  t.okText = QObject::tr("确定").toStdString();
  t.cancelText = (button.isEmpty() ? QObject::tr("确定") : button).toStdString();
  t.mode = 1;
  return t;
}

vl::TipText Question(const QString& line1, const QString& line2) {
  vl::TipText t = Notice(line1, line2);
  t.cancelText = QObject::tr("取消").toStdString();
  t.mode = 2;
  return t;
}

}  // namespace vlui
