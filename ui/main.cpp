// vocalith: the desktop window over the same list, dispatcher and jobs as
// the command line.
#include <QApplication>
#include <QTranslator>

#include <cstdio>

#include "support/settings.h"
#include "ui/app_setup.h"
#include "ui/c_main_dlg.h"

int main(int argc, char** argv) {
  vlui::ChooseMediaBackend();
  QApplication app(argc, argv);
  QTranslator english;
  vlui::InstallLook(app);
  vlui::InstallTranslation(english);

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
