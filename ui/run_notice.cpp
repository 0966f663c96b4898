/*
 * Words the result of a run and shows it in a bar that starts hidden. ShowRun replaces the
 * sentence, the folder and the colour together before showing the bar, and the folder button works
 * from the folder stored last.
 */
#include "ui/run_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace vlui {

QString RunSummary(const RunCounts& c) {
  // The first case that fits wins, so a stop outranks failures: 3 converted, 1 failed, 0 stopped
  // and 2 not started gives the second sentence, with 3, 1 and 2.
  if (c.stopped > 0)
    return QObject::tr("已停止：%1 个已转换，%2 个失败，%3 个未开始；进行中的文件没有写入")
        .arg(c.converted)
        .arg(c.failed)
        .arg(c.notStarted);
  if (c.notStarted > 0)
    return QObject::tr("已停止：%1 个已转换，%2 个失败，%3 个未开始").arg(c.converted).arg(c.failed).arg(c.notStarted);
  if (c.failed > 0) return QObject::tr("转换结束：%1 个已转换，%2 个失败").arg(c.converted).arg(c.failed);
  return QObject::tr("转换完成：%1 个已转换").arg(c.converted);
}

RunNotice::RunNotice(QWidget* parent, std::function<void(const QString&)> openFolder)
    : QFrame(parent), openFolder_(std::move(openFolder)) {
  setObjectName(QStringLiteral("run_notice"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 6, 10, 6);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("txt_run_notice"));
  // Plain text keeps a "<" or "&" in the sentence from being read as markup.
  text_->setTextFormat(Qt::PlainText);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  open_ = new QPushButton(tr("打开文件夹"), this);
  open_->setObjectName(QStringLiteral("btn_run_folder"));
  auto* close = new QPushButton(this);
  close->setObjectName(QStringLiteral("btn_run_notice_close"));
  close->setIcon(QIcon(QStringLiteral(":/art/close.svg")));
  close->setFlat(true);
  close->setToolTip(tr("关闭"));
  row->addWidget(text_, 1);
  row->addWidget(open_);
  row->addWidget(close);
  connect(open_, &QPushButton::clicked, this, [this] {
    if (!folder_.isEmpty()) openFolder_(folder_);
  });
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  hide();
}

void RunNotice::ShowRun(const QString& text, const QString& folder, bool bad) {
  text_->setText(text);
  folder_ = folder;
  open_->setVisible(!folder.isEmpty());
  // The style sheet colours the bar by this property.
  setProperty("bad", bad);
  // A changed property does not restyle a widget by itself; unpolish and polish make the style
  // sheet's rules apply again.
  style()->unpolish(this);
  style()->polish(this);
  show();
}

}  // namespace vlui
