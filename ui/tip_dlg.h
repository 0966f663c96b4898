#pragma once
// The program's one message box: a headline, three lines, OK and Cancel.
// It grows with a long text up to 60% of the screen; past that the text
// scrolls.
// Results: 1 OK, 2 Cancel, 8 closed from the caption (or Esc). Mode 1 shows
// only the Cancel button, restyled as the main button.
#include <QDialog>

#include "model/prompter.h"

namespace Ui {
class TipDlg;
}

namespace vlui {

class TipDlg : public QDialog {
  Q_OBJECT
 public:
  TipDlg(const vl::TipText& tip, QWidget* parent = nullptr);
  ~TipDlg() override;

  void reject() override { done(vl::kTipClosed); }

 private:
  void FitToText();

  Ui::TipDlg* ui_;
};

// The usual two-button question or one-button notice with title "提示"
// (the texts are the callers', already translated).
vl::TipText Notice(const QString& line1, const QString& line2 = {}, const QString& button = {});
vl::TipText Question(const QString& line1, const QString& line2 = {});

}  // namespace vlui
