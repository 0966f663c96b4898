#pragma once
// One conversion session: the composition root every front end (the
// window, vocalith-cli) builds once. It owns the file list, the dispatcher,
// the jobs, the chosen engine and this process's run folder; the front end
// brings its sink (the messages of the work) and its prompter (notices).
//
// Commands are asynchronous: each is queued on the dispatcher and reports
// through the sink (OnProbeDone, OnItemProgress, OnItemDone, and
// OnCommandDone with the command's code). Every method may be called from
// any thread except where noted; none throws.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "model/file_item.h"
#include "model/prompter.h"
#include "model/window_sink.h"

namespace vl {

class ICommandJobs;
struct JobEnvironment;

class Session {
 public:
  // Chooses the engine and makes the run folder. Null with *error set when
  // the session cannot run: the cloud service chosen without APIKey and
  // SecretKey, or no run folder can be made. The sink and the prompter
  // must outlive the session.
  static std::unique_ptr<Session> Open(const AppConfig& config, IWindowSink& sink, IPrompter& prompter,
                                       std::string* error);
  // Stops any running command, waits for it, and removes the run folder
  // and any part file still open.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Printable: which engine serves this session and where (no secrets).
  const std::string& EngineDescription() const;
  // One line for stderr about the engine's set-up (too many recognizers
  // for the memory), else "".
  const std::string& EngineWarning() const;
  bool LocalEngine() const;
  // Language codes recognition can use with this engine ("zh", "en").
  std::vector<std::string> RecognitionLanguages() const;
  // This process's own folder for intermediates (ends with '/').
  const std::string& RunFolder() const;

  // The list. AddPath is false when the path is already listed or its
  // work file cannot be made.
  bool AddPath(const std::string& path, ConversionMode mode);
  int ItemCount() const;
  FileItem Item(int row) const;  // a copy; the blank item past the end
  void RemoveRow(int row);
  // "" = each item's own folder.
  void SetOutputFolder(const std::string& folder);

  // The user's choices; each command runs on the snapshot taken when it
  // starts (devPid follows from language; voice is the service's code,
  // cloud/service_codes.h). Refused (false) while a conversion runs.
  bool SetSettings(const ConversionSettings& settings);
  ConversionSettings Settings() const;

  // Commands. OnCommandDone reports each with its dispatcher code.
  void ProbeAll();        // fills every unprobed row
  void ConvertList();     // every row into its output
  void PreviewItem(int row);  // the row's try-listen WAV (Item(row).previewPath)
  // The typed text into outputFolder ("" = the Desktop), or with preview
  // into a try-listen WAV in the run folder. False (nothing queued) when
  // the text cannot be saved in the run folder.
  bool ConvertText(const std::string& text, const std::string& outputFolder, bool preview = false);
  // Ends the running command after its current segment or chunk; queued
  // conversions are dropped. Safe from a signal-watching thread.
  void Stop();
  // Waits until nothing is queued or running; false on time-out. Never on
  // a window thread.
  bool WaitUntilIdle(std::chrono::milliseconds timeout);
  // The file written by the last typed-text conversion, else "".
  std::string TypedTextOutput() const;

  // For a second Ctrl-C: removes every part file and the run folder at
  // once, so the process can end without leaving either behind. Later
  // writes of the running job fail; call it only right before exiting.
  void AbandonFiles();

  // What a window needs between commands (app/session_window.cpp).
  // A conversion command runs now: the one Stop ends.
  bool Running() const;
  // Commands whose workers are alive, probes included; a window asks
  // before it closes while this is not 0.
  int ActiveCommandCount() const;
  // The listed item for a path the user added, or for a work path.
  std::optional<FileItem> ItemBySourcePath(const std::string& sourcePath) const;
  std::optional<FileItem> ItemByWorkPath(const std::string& workPath) const;
  // The row of a work path, or -1.
  int RowOfWorkPath(const std::string& workPath) const;
  // Writes an edited copy back, matched by its workPath; false when the
  // item is no longer listed.
  bool UpdateItem(const FileItem& item);
  // Sets the engine up again from the settings, so models installed or
  // removed since are used by the next command. Only while no command runs
  // (false, nothing changed, otherwise, with jobs a test replaced, or when
  // the set-up fails). From the thread that starts the commands.
  bool ReloadEngine();
  // Tests: the work behind the commands, made on this session's own
  // environment (list, run folder, engine). Only before the first command.
  using JobsFactory = std::function<std::unique_ptr<ICommandJobs>(const JobEnvironment&)>;
  void ReplaceJobs(const JobsFactory& make);

 private:
  struct Parts;
  explicit Session(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> p_;
};

}  // namespace vl
