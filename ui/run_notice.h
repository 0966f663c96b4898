#pragma once
// The bar under the toolbar that says how the last conversion ended
// (converted, failed, stopped, not started) and opens its output folder.
// It stays until the user closes it or the next conversion starts.
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace vlui {

// What a conversion did to its files, counted by the window.
struct RunCounts {
  int converted = 0;
  int failed = 0;
  int stopped = 0;     // in progress when the stop came: nothing written
  int notStarted = 0;  // left by a stop
};

// The bar's sentence for a list run (one translated text per case, never
// glued from pieces).
QString RunSummary(const RunCounts& counts);

class RunNotice : public QFrame {
  Q_OBJECT
 public:
  // openFolder is called with the folder the bar names.
  RunNotice(QWidget* parent, std::function<void(const QString& folder)> openFolder);

  // Shows the sentence; the folder button only when folder is not empty.
  void ShowRun(const QString& text, const QString& folder, bool bad);
  const QString& folder() const { return folder_; }

 private:
  std::function<void(const QString&)> openFolder_;
  QLabel* text_;
  QPushButton* open_;
  QString folder_;
};

}  // namespace vlui
