// vocalith: the desktop window over the same list, dispatcher and jobs as
// the command line.
#include <QApplication>

#include <cstdio>

#include "support/settings.h"
#include "ui/app_setup.h"
#include "ui/qt_startup_steps.h"
#include "update/startup_sequence.h"

int main(int argc, char** argv) {
  vlui::ChooseMediaBackend();
  QApplication app(argc, argv);

  // The program record reads the settings and creates the data folders; it
  // is built only now that the application object exists.
  const vl::AppInfo& info = vl::GetAppInfo();
  if (!info.warning.empty()) std::fprintf(stderr, "warning: %s\n", info.warning.c_str());

  vlui::QtStartupSteps::Options options;
  options.arguments = QApplication::arguments().mid(1);
  vlui::QtStartupSteps steps(app, std::move(options));
  return vl::RunStartup(steps);
}
