#include "ui/tip_dlg.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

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

// The box's usual size, which short tips keep, and the share of the screen
// a long one may take before its text scrolls.
constexpr int kUsualWidth = 320;
constexpr int kUsualHeight = 220;
constexpr double kScreenShare = 0.6;
constexpr int kWidthStep = 16;

QSize LargestSize(const QWidget* dlg) {
  const QWidget* owner = dlg->parentWidget();
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {kUsualWidth, kUsualHeight};
  const QSize room = screen->availableGeometry().size();
  return QSize(std::max(kUsualWidth, int(room.width() * kScreenShare)),
               std::max(kUsualHeight, int(room.height() * kScreenShare)));
}

// The height the caption, the rule and the buttons take, at their fixed sizes.
int ChromeHeight(QLayout* root, const QWidget* scrolled) {
  const QMargins m = root->contentsMargins();
  int height = m.top() + m.bottom() + root->spacing() * std::max(0, root->count() - 1);
  for (int i = 0; i < root->count(); ++i) {
    QLayoutItem* item = root->itemAt(i);
    if (item->widget() != scrolled) height += item->sizeHint().height();
  }
  return height;
}

}  // namespace

// A short tip keeps the usual box. A longer one widens first (lines wrap
// less, so it keeps about the usual shape), then grows taller, until it
// reaches the share of the screen; past that its lines scroll.
void TipDlg::FitToText() {
  ensurePolished();  // the style sheet's fonts decide how the lines wrap
  const QWidget* body = ui_->tip_body;
  const QSize largest = LargestSize(this);
  const int chrome = ChromeHeight(layout(), ui_->tip_scroll);
  // The frame's margins beside the text.
  const int sides = layout()->contentsMargins().left() + layout()->contentsMargins().right();
  auto textHeight = [body, sides](int boxWidth) { return body->heightForWidth(boxWidth - sides); };
  // An unbroken word or path cannot wrap: the box widens for it as far as it may.
  int width = std::clamp(body->minimumSizeHint().width() + sides, kUsualWidth, largest.width());
  int height = chrome + textHeight(width);
  // Widening stops where the lines wrap no more than at the largest width.
  const int leastHeight = chrome + textHeight(largest.width());
  while (width < largest.width() && height > leastHeight &&
         height > std::max(kUsualHeight, width * kUsualHeight / kUsualWidth)) {
    width = std::min(largest.width(), width + kWidthStep);
    height = chrome + textHeight(width);
  }
  // The scroll bars are decided here, once: a bar that appears while the
  // box takes its size would narrow the text and keep itself there.
  const bool tooWide = body->minimumSizeHint().width() + sides > width;
  if (tooWide) height += ui_->tip_scroll->horizontalScrollBar()->sizeHint().height();
  const bool tooTall = height > largest.height();
  // The bar down the side takes its width from the lines, not the lines' wrapping.
  if (tooTall) width = std::min(largest.width(), width + ui_->tip_scroll->verticalScrollBar()->sizeHint().width());
  ui_->tip_scroll->setHorizontalScrollBarPolicy(tooWide ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  ui_->tip_scroll->setVerticalScrollBarPolicy(tooTall ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setFixedSize(width, std::clamp(height, kUsualHeight, largest.height()));
}

TipDlg::TipDlg(const vl::TipText& tip, QWidget* parent) : QDialog(parent), ui_(new Ui::TipDlg) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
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
  FitToText();
  if (tip.mode == 1) {
    ui_->btn_dir_ok->setVisible(false);
    SetSkin(ui_->btn_dir_cancel, "strong");
    ui_->btn_dir_cancel->setMinimumSize(60, 30);
    ui_->btn_dir_cancel->setDefault(true);
    ui_->btn_dir_cancel->setFocus();
  } else {
    ui_->btn_dir_ok->setVisible(true);
    SetSkin(ui_->btn_dir_ok, "strong");
    SetSkin(ui_->btn_dir_cancel, "normal");
    ui_->btn_dir_cancel->setMinimumSize(100, 30);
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
