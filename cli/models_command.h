#pragma once
// vocalith-cli models list|pull NAME|remove NAME: the speech models on this
// machine, fetched only when asked.
#include <string>

namespace CLI {
class App;
}

namespace vlcli {

struct ModelsOptions {
  std::string action;  // "list", "pull", "remove"
  std::string name;
  std::string folder;        // --models DIR; "" = the setting, else the data folder
  std::string settingsFile;  // --settings; "" = the user's
  bool json = false;
  bool quiet = false;
};

void DeclareModelsCommand(CLI::App& app, ModelsOptions& options);
// True when the parsed command line chose "models"; fills options.action.
bool ModelsCommandChosen(CLI::App& app, ModelsOptions& options);
int RunModels(const ModelsOptions& options);

}  // namespace vlcli
