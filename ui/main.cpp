// vocalith: the desktop window, one more front end of the Session the
// command line runs on.
#include <QApplication>
#include <QTranslator>

#include <cstdio>

#include "app/app_config.h"
#include "ui/app_setup.h"
#include "ui/c_main_dlg.h"
#include "ui/tip_dlg.h"

int main(int argc, char** argv) {
  vlui::ChooseMediaBackend();
  QApplication app(argc, argv);
  QTranslator english;
  vlui::InstallLook(app);
  vlui::InstallTranslation(english);

  // The settings are read once, now that the application object exists
  // (the program record they come from needs it).
  vlui::CMainDlg::Options options;
  options.config = vl::LoadAppConfig("");
  if (!options.config->warning.empty()) std::fprintf(stderr, "warning: %s\n", options.config->warning.c_str());

  vlui::CMainDlg window(options);
  if (!window.openError().empty()) {
    std::fprintf(stderr, "vocalith: %s\n", window.openError().c_str());
    vlui::TipDlg(vlui::Notice(QObject::tr("无法开始："), QString::fromStdString(window.openError()))).exec();
    return 1;
  }
  window.show();
  QStringList paths = QApplication::arguments();
  paths.removeFirst();
  window.OpenPaths(paths);
  return app.exec();
}
