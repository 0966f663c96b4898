// vocalith-cli: batch conversion between text and speech from a terminal.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/display_text.h"
#include "cli/models_command.h"
#include "support/version.h"

int main(int argc, char** argv) {
  CLI::App app{"Vocalith: batch conversion between text and speech", "vocalith-cli"};
  app.set_version_flag("--version", std::string("vocalith-cli ") + vl::kProgramVersion);
  vlcli::CliOptions options;
  vlcli::DeclareOptions(app, options);
  vlcli::ModelsOptions modelsOptions;
  vlcli::DeclareModelsCommand(app, modelsOptions);
  // Help and version requests are ParseErrors too in CLI11, so they are caught first: app.exit
  // prints their text and returns 0. Caught last, they would end as kExitUsage like a real
  // mistake.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);  // prints what was wrong
    return vlcli::kExitUsage;
  }
  // models leaves here, before ResolveCommand and CheckOptions, so the rules for conversions and
  // probes are not applied to it.
  if (vlcli::ModelsCommandChosen(app, modelsOptions)) return vlcli::RunModels(modelsOptions);
  vlcli::ResolveCommand(app, options);
  // Standard input is taken first, and CheckOptions runs only if that raised no problem, so the
  // earlier problem is the one reported.
  std::string problem = vlcli::TakeStandardInput(options, stdin);
  if (problem.empty()) problem = vlcli::CheckOptions(options);
  if (!problem.empty()) {
    std::fprintf(stderr, "vocalith-cli: %s\n", vlcli::ShownOnTerminal(problem).c_str());
    return vlcli::kExitUsage;
  }
  if (options.command == vlcli::Command::kProbe) return vlcli::RunProbe(options);
  return vlcli::RunConversion(options);
}
