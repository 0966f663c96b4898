// vocalith: the desktop window, one more front end of the Session the
// command line runs on.
#include <QApplication>

#include <cstdio>

#include "app/app_config.h"
#include "ui/app_setup.h"
#include "ui/qt_startup_steps.h"
#include "update/startup_sequence.h"

int main(int argc, char** argv) {
  vlui::ChooseMediaBackend();
  QApplication app(argc, argv);

  // The settings are read once, now that the application object exists
  // (the program record they come from needs it).
  vlui::CMainDlg::Options options;
  options.config = vl::LoadAppConfig("");
  if (!options.config->warning.empty()) std::fprintf(stderr, "warning: %s\n", options.config->warning.c_str());

  vlui::QtStartupSteps::Options startOptions;
  startOptions.window = std::move(options);
  startOptions.arguments = QApplication::arguments().mid(1);
  vlui::QtStartupSteps steps(app, std::move(startOptions));
  return vl::RunStartup(steps);
}
