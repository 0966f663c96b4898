/*
 * Prepares the application object at start-up: an environment variable for the media backend, then
 * names, icon and style sheet, then a translator. The two translator functions split on Chinese:
 * one acts only for it, the other only without it. Both return false when the translation is not
 * wanted or cannot be loaded.
 */
#include "ui/app_setup.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vlui {

// Qt's FFmpeg media backend crashes in play() on a machine without an audio
// device; the GStreamer one reports an error instead.
void ChooseMediaBackend() {
  // A value already set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

void InstallLook(QApplication& app) {
  QApplication::setApplicationName(QStringLiteral("Vocalith"));
  QApplication::setApplicationVersion(QStringLiteral("2.2.4"));
  QApplication::setDesktopFileName(QStringLiteral("vocalith"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/vocalith.svg")));
  QFile style(QStringLiteral(":/art/style.qss"));
  if (style.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(style.readAll()));
}

}  // namespace vlui

namespace vlui {

bool InstallToolkitTranslation(QTranslator& toolkit, const QLocale& locale) {
  if (locale.language() != QLocale::Chinese) return false;
  // For zh_CN the lookup tries qtbase_zh_CN before the shorter qtbase_zh.
  if (!toolkit.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  return QApplication::installTranslator(&toolkit);
}

bool InstallTranslation(QTranslator& english) {
  if (QLocale::system().language() == QLocale::Chinese) return false;
  if (!english.load(QStringLiteral(":/i18n/vocalith_en.qm"))) return false;
  return QApplication::installTranslator(&english);
}

}  // namespace vlui
