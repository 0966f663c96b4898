/*
 * Builds the whole dialog in its constructor: the name above a read-only text box, with a copy and
 * a close button below. The widgets belong to the dialog, so nothing here deletes them.
 */
#include "ui/text_view_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vlui {

TextViewDlg::TextViewDlg(const QString& name, const QString& text, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TextViewDlg"));
  setWindowTitle(tr("识别的文字：%1").arg(name));
  auto* column = new QVBoxLayout(this);
  auto* title = new QLabel(name, this);
  title->setObjectName(QStringLiteral("txt_text_view_name"));
  // Without this QLabel guesses the format, and a name holding markup such as "<b>" would lose
  // those characters.
  title->setTextFormat(Qt::PlainText);
  auto* edit = new QPlainTextEdit(this);
  edit->setObjectName(QStringLiteral("text_recognised"));
  edit->setReadOnly(true);
  edit->setPlainText(text);
  auto* buttons = new QHBoxLayout;
  auto* copy = new QPushButton(tr("复制全部"), this);
  copy->setObjectName(QStringLiteral("btn_copy_text"));
  copy->setProperty("skin", QStringLiteral("strong"));
  auto* close = new QPushButton(tr("关闭"), this);
  close->setObjectName(QStringLiteral("btn_close_text"));
  buttons->addStretch(1);
  buttons->addWidget(copy);
  buttons->addWidget(close);
  column->addWidget(title);
  column->addWidget(edit, 1);
  column->addLayout(buttons);
  // Takes the full text whatever is selected. The captured edit is a child of the dialog, which is
  // also the connection's context.
  connect(copy, &QPushButton::clicked, this, [edit] { QApplication::clipboard()->setText(edit->toPlainText()); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(560, 420);
}

}  // namespace vlui
