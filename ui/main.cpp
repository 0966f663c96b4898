// vocalith: the desktop window over the same list, dispatcher and jobs as
// the command line.
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

#include "support/settings.h"
#include "ui/c_main_dlg.h"

int main(int argc, char** argv) {
  // Qt's FFmpeg media backend crashes in play() on a machine without an
  // audio device; GStreamer then just reports an error.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vocalith"));
  QApplication::setApplicationVersion(QStringLiteral("2.2.4"));
  QApplication::setDesktopFileName(QStringLiteral("vocalith"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/vocalith.svg")));

  QTranslator english;
  if (QLocale::system().language() != QLocale::Chinese && english.load(QStringLiteral(":/i18n/vocalith_en.qm")))
    QApplication::installTranslator(&english);
  QFile style(QStringLiteral(":/art/style.qss"));
  if (style.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(style.readAll()));

  // The program record reads the settings and creates the data folders; it
  // is built only now that the application object exists.
  const vl::AppInfo& info = vl::GetAppInfo();
  if (!info.warning.empty()) std::fprintf(stderr, "warning: %s\n", info.warning.c_str());

  vlui::CMainDlg window;
  window.show();
  QStringList paths = QApplication::arguments();
  paths.removeFirst();
  window.OpenPaths(paths);
  return app.exec();
}
