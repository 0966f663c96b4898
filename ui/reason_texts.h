#pragma once
// The core's reasons (plain English words from the workers) in the window's
// language. A catalogue entry may hold places (%1, %2) for the paths and
// sizes the core fills in; a reason "A: B" is said as A, then B, each part
// looked up again, so reasons the core builds from pieces come out whole.
// What the catalogue does not know stays as the core wrote it.
#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

namespace vlui {

class ReasonTexts {
 public:
  // Reads a catalogue of context "reasons" in Qt's .ts form; false (and
  // nothing known) when it cannot be read.
  bool Load(const QString& tsPath);
  QString Say(const std::string& reason) const;
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    QRegularExpression pattern;
    QString translation;
  };
  const Entry* Find(const QString& text, QRegularExpressionMatch* match) const;
  QString Say(const QString& reason, int depth) const;

  std::vector<Entry> entries_;  // the longest fixed text first
};

}  // namespace vlui
