/*
 * Says a reason in another language by matching it against patterns made from the catalogue's
 * sources. Load builds the patterns and sorts them; Say tries the whole reason first, then splits
 * it at a ": " and calls itself for the rest. Find leaves the captured places in the match, and
 * Filled puts them into the translation. Before a successful Load, Say returns a reason unchanged.
 */
#include "ui/reason_texts.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>

namespace vlui {
namespace {

// How much of a source is fixed text, so the most specific entry wins.
int FixedLength(const QString& source) { return source.size() - 2 * source.count(QLatin1Char('%')); }

// A place never spans ": ", where the core joins a reason to its detail.
QRegularExpression PatternOf(const QString& source) {
  static const QRegularExpression place(QStringLiteral("%[1-9]"));
  QString pattern = QStringLiteral("^");
  int at = 0;
  // Groups count by position in the source while Filled picks them by digit, so %1 has to come
  // first in a source and %2 second.
  for (auto it = place.globalMatch(source); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    pattern += QRegularExpression::escape(source.mid(at, m.capturedStart() - at)) + QStringLiteral("((?:(?!: ).)+?)");
    at = m.capturedEnd();
  }
  pattern += QRegularExpression::escape(source.mid(at)) + QStringLiteral("$");
  return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

// One pass over the translation: a place's text is never read as a place.
QString Filled(const QString& translation, const QRegularExpressionMatch& m) {
  QString out;
  for (int i = 0; i < translation.size(); ++i) {
    const QChar c = translation[i];
    // A % with no digit after it is copied as it stands; a digit that has no group adds nothing.
    if (c == QLatin1Char('%') && i + 1 < translation.size() && translation[i + 1].isDigit()) {
      out += m.captured(translation[i + 1].digitValue());
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool ReasonTexts::Load(const QString& tsPath) {
  entries_.clear();
  QFile file(tsPath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  std::vector<std::pair<QString, QString>> pairs;
  QXmlStreamReader xml(&file);
  QString source;
  while (!xml.atEnd() && !xml.hasError()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("source")) source = xml.readElementText();
    else if (xml.name() == QLatin1String("translation") && !source.isEmpty())
      pairs.emplace_back(source, xml.readElementText());
  }
  // Nothing is in entries_ yet, so a catalogue that breaks off half-way leaves no partial list.
  if (xml.hasError()) return false;
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return FixedLength(a.first) > FixedLength(b.first); });
  for (const auto& [from, to] : pairs)
    if (!to.isEmpty()) entries_.push_back({PatternOf(from), to});
  return true;
}

const ReasonTexts::Entry* ReasonTexts::Find(const QString& text, QRegularExpressionMatch* match) const {
  for (const Entry& e : entries_) {
    *match = e.pattern.match(text);
    if (match->hasMatch()) return &e;
  }
  return nullptr;
}

QString ReasonTexts::Say(const std::string& reason) const { return Say(QString::fromStdString(reason), 0); }

QString ReasonTexts::Say(const QString& reason, int depth) const {
  // Depth starts at 0, so nine levels are looked up and whatever is left after them is returned as
  // it is.
  if (reason.isEmpty() || entries_.empty() || depth > 8) return reason;
  QRegularExpressionMatch m;
  if (const Entry* e = Find(reason, &m)) return Filled(e->translation, m);
  // "A: B": a known A, then whatever B says.
  for (int at = reason.indexOf(QLatin1String(": ")); at > 0; at = reason.indexOf(QLatin1String(": "), at + 1)) {
    const QString head = reason.left(at);
    if (const Entry* e = Find(head, &m))
      return Filled(e->translation, m) + QStringLiteral("：") + Say(reason.mid(at + 2), depth + 1);
  }
  return reason;
}

}  // namespace vlui
