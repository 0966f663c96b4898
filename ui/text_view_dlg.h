#pragma once
// A row's recognised text, read in the window: selectable, with a button
// that copies all of it.
#include <QDialog>
#include <QString>

namespace vlui {

class TextViewDlg : public QDialog {
  Q_OBJECT
 public:
  TextViewDlg(const QString& name, const QString& text, QWidget* parent);
};

}  // namespace vlui
