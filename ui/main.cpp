// vocalith: the desktop window, one more front end of the Session the
// command line runs on.
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "app/app_config.h"
#include "ui/app_setup.h"
#include "ui/path_text.h"
#include "ui/qt_startup_steps.h"
#include "ui/termination_watcher.h"
#include "support/version.h"
#include "startup/startup_sequence.h"

int main(int argc, char** argv) {
  // Answered before any window, display or single-instance hand-over: a
  // script asks this on a machine without a desktop too.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vocalith %s\n", vl::kProgramVersion);
    return 0;
  }
  vlui::ChooseMediaBackend();
  QApplication app(argc, argv);

  // The settings are read once, now that the application object exists
  // (the program record they come from needs it).
  vlui::CMainDlg::Options options;
  options.config = vl::LoadAppConfig("");
  if (!options.config->warning.empty()) std::fprintf(stderr, "warning: %s\n", options.config->warning.c_str());

  vlui::QtStartupSteps::Options startOptions;
  startOptions.window = std::move(options);
  // From argv itself: Qt's own list has the bytes of a name that is not
  // UTF-8 replaced, and such a file could not be found.
  startOptions.arguments = vlui::PathArguments(argc, argv);
  vlui::QtStartupSteps steps(app, std::move(startOptions));
  // SIGTERM and SIGINT close the window the normal way: a clean stop exits
  // 0 and leaves no run folder behind.
  vlui::TerminationWatcher terminationWatcher([&steps] { steps.Terminate(); });
  return vl::RunStartup(steps);
}
