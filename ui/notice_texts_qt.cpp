/*
 * Replaces each non-empty text of a tip with its translation; the tip is taken by value, so the
 * caller's own keeps its source texts.
 */
#include "ui/notice_texts_qt.h"

#include <QCoreApplication>

#include <string>

namespace vlui {
namespace {

void Translate(std::string& text) {
  if (!text.empty()) text = QCoreApplication::translate("notices", text.c_str()).toStdString();
}

}  // namespace

vl::TipText NoticeInWindowLanguage(vl::TipText tip) {
  for (std::string* text : {&tip.title, &tip.headline, &tip.line1, &tip.line2, &tip.line3, &tip.okText, &tip.cancelText})
    Translate(*text);
  return tip;
}

}  // namespace vlui
