// vocalith-cli models: list the catalogue with what is on this machine,
// fetch a model with a progress line and resume, or delete one.
#include "cli/models_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>

#include "cli/cli_run.h"
#include "cli/display_text.h"
#include "cli/download_bar.h"
#include "cli/stop_signal.h"
#include "cli/terminal_sink.h"
#include "engine/models/hub_address.h"
#include "engine/models/model_store.h"
#include "engine/models/models_folder.h"
#include "support/files.h"
#include "support/paths.h"

namespace vlcli {
namespace {

// Gives "" when no file was named and the data folder is unknown. The file name is appended
// without a separator, so the data folder's path has to end in one.
std::string SettingsPathOf(const ModelsOptions& o) {
  if (!o.settingsFile.empty()) return o.settingsFile;
  const std::string data = vl::GetProgramDataFolder();
  return data.empty() ? "" : data + "config.ini";
}

// The comma goes in front of an item once s holds something: "zh" and "en" give "zh,en", and an
// empty list gives "".
std::string Joined(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items) s += (s.empty() ? "" : ",") + i;
  return s;
}

std::string Size(uint64_t bytes) { return vl::FormatFileSize(static_cast<int64_t>(bytes)); }

// Rows go to stdout and the folder note to stderr, so piped output holds nothing but models. With
// --json each model is one object on its own line.
int List(const ModelsOptions& o, const vl::ModelStore& store) {
  for (const vl::ModelStatus& s : store.List()) {
    const vl::ModelEntry& e = *s.entry;
    if (o.json) {
      // The state goes between the quotes as it is, without JsonQuote, so state names must need no
      // escaping. The casts make the byte counts match %llu whatever type uint64_t is.
      std::printf("{\"name\":%s,\"state\":\"%s\",\"bytes\":%llu,\"present\":%llu,\"languages\":%s,\"task\":%s,"
                  "\"licence\":%s,\"repository\":%s,\"folder\":%s}\n",
                  JsonQuote(e.name).c_str(), vl::ModelStateName(s.state),
                  static_cast<unsigned long long>(s.bytesTotal), static_cast<unsigned long long>(s.bytesPresent),
                  JsonQuote(Joined(e.languages)).c_str(), JsonQuote(e.task).c_str(), JsonQuote(e.licence).c_str(),
                  JsonQuote(e.repository).c_str(), JsonQuote(store.ModelFolder(e.name)).c_str());
      continue;
    }
    std::string state = vl::ModelStateName(s.state);
    if (s.state == vl::ModelState::kPartial) state += " (" + Size(s.bytesPresent) + ")";
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", e.name.c_str(), state.c_str(), Size(s.bytesTotal).c_str(),
                Joined(e.languages).c_str(), e.task.c_str(), e.licence.c_str(), e.repository.c_str());
  }
  // Flushed before the note on stderr, so the rows come first when both streams end in the same
  // place.
  std::fflush(stdout);
  if (!o.quiet && !o.json) std::fprintf(stderr, "models folder: %s\n", ShownOnTerminal(store.folder()).c_str());
  return kExitOk;
}

// Names and paths come from the command line and may hold escape
// sequences: the terminal gets them escaped (ShownOnTerminal), as
// everywhere else.
void PrintFile(const std::string& model, const vl::PulledFile& f) {
  if (f.alreadyThere) {
    std::fprintf(stderr, "%s: %s already there (%s)\n", model.c_str(), f.name.c_str(), Size(f.size).c_str());
    return;
  }
  // Both parts can appear: a file resumed at byte 1000 with 3 range requests ends in ", resumed at
  // byte 1000, 3 range request(s)".
  std::string resumed;
  if (f.resumedFrom > 0) resumed = ", resumed at byte " + std::to_string(f.resumedFrom);
  if (f.rangeRequests > 0) resumed += ", " + std::to_string(f.rangeRequests) + " range request(s)";
  std::fprintf(stderr, "%s: %s %s, %s checked%s\n", model.c_str(), f.name.c_str(), Size(f.size).c_str(),
               vl::ChecksumKindName(f.checked), resumed.c_str());
}

// The first Ctrl-C only sets the flag that the store was handed, so a cancelled download comes
// back through the normal result. A second one ends the process with 130.
int Pull(const ModelsOptions& o, const vl::ModelStore& store) {
  std::atomic<bool> cancel{false};
  // Declared after cancel and so destroyed before it: the destructor joins the watcher thread,
  // which may still be writing the flag.
  StopSignal stop([&cancel] { cancel.store(true); });
  const bool terminal = !o.quiet && isatty(STDERR_FILENO) == 1;
  DownloadBar bar(stderr, ShownOnTerminal(o.name));
  bool saidWaiting = false;
  // On a terminal the waiting state is drawn at each report. Elsewhere it is printed once, or a
  // long wait would fill a log with the same line.
  auto progress = [&](const vl::PullProgress& p) {
    if (p.waiting) {
      if (terminal) bar.Waiting();
      else if (!o.quiet && !saidWaiting) std::fprintf(stderr, "%s: waiting for another download of this model to finish\n", ShownOnTerminal(o.name).c_str());
      saidWaiting = true;
      return;
    }
    if (terminal) bar.Update(p.file, p.fileIndex, p.fileCount, p.allDone, p.allTotal);
  };
  const vl::PullResult r = store.Pull(o.name, progress, &cancel);
  // The bar's line is wiped before anything else is written to stderr.
  bar.Clear();
  // Comes before the check of the result, so files that a failed pull lists are reported too.
  if (!o.quiet)
    for (const vl::PulledFile& f : r.files) PrintFile(o.name, f);
  if (!r.ok()) {
    std::fprintf(stderr, "vocalith-cli: %s: %s\n", ShownOnTerminal(o.name).c_str(), ShownOnTerminal(r.reason).c_str());
    return kExitFailed;
  }
  if (!o.quiet)
    std::fprintf(stderr, "%s is installed in %s\n", ShownOnTerminal(o.name).c_str(), ShownOnTerminal(store.ModelFolder(o.name)).c_str());
  return kExitOk;
}

int Remove(const ModelsOptions& o, const vl::ModelStore& store) {
  std::string why;
  if (!store.Remove(o.name, &why)) {
    std::fprintf(stderr, "vocalith-cli: %s\n", ShownOnTerminal(why).c_str());
    return kExitFailed;
  }
  if (!o.quiet) std::fprintf(stderr, "%s removed from %s\n", ShownOnTerminal(o.name).c_str(), ShownOnTerminal(store.folder()).c_str());
  return kExitOk;
}

}  // namespace

// CLI11 keeps references to the fields of o, so o must outlive the parse. fallthrough is set
// before the actions are added because they inherit it: in "models list --quiet" the flag is
// unknown to list and is passed up to models.
void DeclareModelsCommand(CLI::App& app, ModelsOptions& o) {
  CLI::App* models = app.add_subcommand("models", "speech models: list, download (pull) or delete (remove)");
  models->require_subcommand(1);
  models->fallthrough();
  models->add_option("--models", o.folder, "models folder (default: setting ModelsFolder, else the data folder)");
  models->add_option("--settings", o.settingsFile, "settings file to use instead of the user's config.ini");
  models->add_flag("--quiet", o.quiet, "no progress, only errors");
  CLI::App* list = models->add_subcommand("list", "the known models and which are installed");
  list->add_flag("--json", o.json, "one JSON object per model on stdout");
  CLI::App* pull = models->add_subcommand("pull", "download a model (goes on where a cut download stopped)");
  // pull and remove share o.name, which works because exactly one action is accepted per run.
  pull->add_option("NAME", o.name, "model name, as models list shows it")->required();
  CLI::App* remove = models->add_subcommand("remove", "delete a downloaded model");
  remove->add_option("NAME", o.name, "model name")->required();
}

// Needs DeclareModelsCommand to have run on the same app: get_subcommand throws when the name was
// never added.
bool ModelsCommandChosen(CLI::App& app, ModelsOptions& o) {
  CLI::App* models = app.get_subcommand("models");
  if (!models || !models->parsed()) return false;
  for (const char* action : {"list", "pull", "remove"})
    if (models->got_subcommand(action)) o.action = action;
  return true;
}

// What can be checked beforehand ends in kExitUsage; a pull or remove that then fails gives
// kExitFailed. Names are looked up in the catalogue first, so neither action reaches the store
// with an unknown one.
int RunModels(const ModelsOptions& o) {
  if ((o.action == "pull" || o.action == "remove") && !vl::FindCatalogueEntry(o.name)) {
    std::fprintf(stderr, "vocalith-cli: no model is called %s (known: %s)\n", ShownOnTerminal(o.name).c_str(),
                 vl::CatalogueNames().c_str());
    return kExitUsage;
  }
  // Only a file named with --settings has to exist; the default config.ini is not checked here.
  if (!o.settingsFile.empty() && vl::RegularFileBytes(o.settingsFile) < 0) {
    std::fprintf(stderr, "vocalith-cli: no such settings file: %s\n", ShownOnTerminal(o.settingsFile).c_str());
    return kExitUsage;
  }
  const std::string endpoint = vl::HubEndpoint();
  const std::string unusableHub = vl::HubEndpointProblem();
  // An unusable hub address stops pull alone; list and remove go on without a usable one.
  if (o.action == "pull" && !unusableHub.empty()) {
    std::fprintf(stderr, "vocalith-cli: %s\n", ShownOnTerminal(unusableHub).c_str());
    return kExitUsage;
  }
  const vl::ModelStore store(vl::ResolveModelsFolder(o.folder, SettingsPathOf(o)), endpoint);
  const std::string unusable = vl::ModelsFolderProblem(store.folder());
  if (!unusable.empty()) {
    std::fprintf(stderr, "vocalith-cli: %s\n", ShownOnTerminal(unusable).c_str());
    return kExitUsage;
  }
  if (o.action == "list") return List(o, store);
  if (o.action == "pull") return Pull(o, store);
  return Remove(o, store);
}

}  // namespace vlcli
