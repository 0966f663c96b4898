/*
 * Builds the parts of a conversion session in order of dependency and turns the front end's calls
 * into commands for one dispatcher. List changes go to the file list and choices to the
 * dispatcher, while work is first enqueued and then set going with ProcessNext. The dispatcher
 * reports to TypedTextFiles, which is given the front end's sink. Teardown runs the other way:
 * stop, wait, release the parts that point at others, then remove the run folder.
 */
#include "app/session.h"

#include <cstdio>

#include "app/engine_setup.h"
#include "app/run_folder.h"
#include "app/session_parts.h"
#include "cloud/service_codes.h"
#include "jobs/command_codes.h"
#include "jobs/conversion_jobs.h"
#include "jobs/file_list.h"
#include "jobs/img_evt_manager.h"
#include "jobs/real_item_prober.h"
#include "model/output_placement.h"
#include "model/unique_path.h"
#include "support/fd.h"
#include "support/paths.h"
#include "support/write_all.h"

#include <fcntl.h>
#include <unistd.h>

namespace vl {
namespace {

// Without O_CREAT the file must already exist, so ConvertText passes a path MakeUniquePath has
// just reserved.
bool WriteWhole(const std::string& path, const std::string& text) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
  if (!fd || !WriteAll(fd.get(), text)) return false;
  // A write error may show only at close, so its result counts. release() gives up ownership
  // first, or the descriptor would be closed twice.
  return close(fd.release()) == 0;
}

}  // namespace

std::unique_ptr<Session> Session::Open(const AppConfig& config, IWindowSink& sink, IPrompter& prompter,
                                       std::string* error) {
  auto p = std::make_unique<Parts>();
  p->config = config;
  p->sink = &sink;
  p->prompter = &prompter;
  // The engine comes before the run folder, so a cloud choice without keys fails with no folder
  // made.
  if (!SetUpEngine(config, &p->engine, error)) return nullptr;
  EnsureDataFolders();
  p->run = vl::RunFolder::Make(GetTempFolder(), error);
  if (!p->run) return nullptr;
  p->list = std::make_unique<FileList>(std::make_unique<RealItemProber>(config.HelperTimeout()), p->run->path());
  // The environment holds plain pointers into Parts: the list, recognizer, clients and part files
  // must stay alive as long as the jobs use them.
  p->env.list = p->list.get();
  p->env.prompter = &prompter;
  p->env.localEngine = p->engine.choice.local;
  p->env.localRecognizer = p->engine.recognizer.get();
  p->env.clients = p->engine.clients.get();
  p->env.workFolder = p->run->path();
  p->env.parts = &p->run->parts();
  p->env.helperTimeout = config.HelperTimeout();
  p->jobs = std::make_unique<ConversionJobs>(p->env);
  p->dispatcher = std::make_unique<CImgEvtManager>();
  p->dispatcher->SetJobs(p->jobs.get());
  // Stands between the dispatcher and the front end's sink and needs both, hence the two-way
  // wiring below.
  p->typed = std::make_unique<TypedTextFiles>(sink, p->run->path());
  p->dispatcher->SetWindowSink(p->typed.get());
  p->typed->SetDispatcher(p->dispatcher.get());
  return std::unique_ptr<Session>(new Session(std::move(p)));
}

Session::Session(std::unique_ptr<Parts> parts) : p_(std::move(parts)) {}

Session::~Session() {
  Stop();
  p_->dispatcher->WaitUntilIdle(std::chrono::seconds(30));
  // The dispatcher points at the jobs, and the jobs' environment at the list, so each user goes
  // before what it uses. The folder they work in goes last.
  p_->dispatcher.reset();
  p_->jobs.reset();
  p_->list.reset();
  p_->run->RemoveNow();
}

const std::string& Session::EngineDescription() const { return p_->engine.choice.description; }
const std::string& Session::EngineWarning() const { return p_->engine.warning; }

bool Session::LocalEngine() const { return p_->engine.choice.local; }

std::vector<std::string> Session::RecognitionLanguages() const {
  // The local engine: the languages of its installed models.
  if (LocalEngine()) return p_->engine.languages;
  return {"zh", "en"};
}

const std::string& Session::RunFolder() const { return p_->run->path(); }

bool Session::AddPath(const std::string& path, ConversionMode mode) { return p_->list->Add(path, mode); }

int Session::ItemCount() const { return p_->list->Count(); }

// A row without an item, for instance one removed meanwhile, gives the blank item instead of
// failing.
FileItem Session::Item(int row) const { return p_->list->Get(row).value_or(BlankItem()); }

void Session::RemoveRow(int row) { p_->list->RemoveAt(row); }

void Session::SetOutputFolder(const std::string& folder) { p_->list->SetOutputFolder(folder); }

bool Session::SetSettings(const ConversionSettings& s) {
  CImgEvtManager& d = *p_->dispatcher;
  // Asked first because it can refuse: returning here leaves every other choice as it was.
  if (!d.SetOutputKind(s.outputKind)) return false;
  d.SetMode(s.mode);
  d.SetVoice(s.voice);
  d.SetSpeed(s.speed);
  d.SetVolume(s.volume);
  d.SetPitch(s.pitch);
  d.SetLanguage(s.language);
  d.SetSpeechFiles(s.speechFiles);
  d.SetTextOutputStem(s.textOutputStem);
  // Each limit falls back by itself: with 0 seconds and 40 characters given, the seconds come from
  // the settings file and the 40 stands.
  d.SetCueLimits(s.maxCueSeconds > 0 ? s.maxCueSeconds : p_->config.user.maxCueSeconds,
                 s.maxLineChars > 0 ? s.maxLineChars : p_->config.user.maxLineChars);
  // The service's model code follows from the language.
  d.SetDevPid(DevPidOf(s.language));
  return true;
}

ConversionSettings Session::Settings() const { return p_->dispatcher->Settings(); }

void Session::ProbeAll() {
  p_->dispatcher->Enqueue(CommandCode::kProbe, 0);
  p_->dispatcher->ProcessNext();
}

void Session::ConvertList() {
  p_->dispatcher->Enqueue(CommandCode::kConvertList, -1);
  p_->dispatcher->ProcessNext();
}

void Session::PreviewItem(int row) {
  p_->dispatcher->Enqueue(CommandCode::kPreviewItem, row);
  p_->dispatcher->ProcessNext();
}

bool Session::ConvertText(const std::string& text, const std::string& outputFolder, bool preview) {
  const std::string source = MakeUniquePath(TypedTextEditFile(p_->run->path()), true, 0600);
  if (source.empty() || !WriteWhole(source, text)) {
    // A source that was reserved but not fully written is deleted, as no command will ever read
    // it.
    if (!source.empty()) unlink(source.c_str());
    return false;
  }
  CImgEvtManager& d = *p_->dispatcher;
  // These are set before Enqueue, so the new command cannot start with an earlier text's source or
  // folder.
  d.SetTextSourceFile(source);
  d.SetTextOutputFolder(outputFolder);
  d.SetPreview(preview);
  d.Enqueue(CommandCode::kConvertText, -1);
  // Listed only once queued, so no sweep takes it before its command
  // exists; the sweep here catches a command that already ended.
  p_->typed->AddSource(source);
  p_->typed->Sweep();
  d.ProcessNext();
  return true;
}

// Only asks for the stop and does not wait for the work to end; the destructor follows it with
// WaitUntilIdle.
void Session::Stop() {
  p_->dispatcher->Enqueue(CommandCode::kStop, 0);
  p_->dispatcher->ProcessNext();
}

bool Session::WaitUntilIdle(std::chrono::milliseconds timeout) { return p_->dispatcher->WaitUntilIdle(timeout); }

std::string Session::TypedTextOutput() const { return p_->dispatcher->GetTextOutputPath(); }

// The destructor's later RemoveNow is harmless: the folder is deleted only by the first call.
void Session::AbandonFiles() { p_->run->RemoveNow(); }

}  // namespace vl
