#include "ui/last_folders.h"

#include <QFileInfo>
#include <QSettings>

namespace vlui {
namespace {

QString Key(LastFolders::Dialog dialog) {
  return dialog == LastFolders::kAddFrom ? QStringLiteral("Folders/AddFrom") : QStringLiteral("Folders/OutputTo");
}

}  // namespace

QString LastFolders::Folder(Dialog dialog) const {
  if (file_.isEmpty()) return {};
  const QString kept = QSettings(file_, QSettings::IniFormat).value(Key(dialog)).toString();
  return !kept.isEmpty() && QFileInfo(kept).isDir() ? kept : QString();
}

// QSettings writes the whole file anew and renames it into place, so a
// killed window never leaves half of it.
void LastFolders::Remember(Dialog dialog, const QString& chosen) {
  if (file_.isEmpty() || chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  QSettings settings(file_, QSettings::IniFormat);
  settings.setValue(Key(dialog), folder);
  settings.sync();
}

}  // namespace vlui
