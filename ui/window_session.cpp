#include "ui/window_session.h"

#include <unistd.h>

#include "app/engine_setup.h"
#include "jobs/conversion_jobs.h"
#include "jobs/real_item_prober.h"
#include "support/paths.h"
#include "support/settings.h"

namespace vlui {

WindowSession::WindowSession(vl::IWindowSink& sink, vl::IPrompter& prompter, JobsFactory makeJobs) {
  std::string why;
  vl::EnsureDataFolders(&why);
  auto engine = std::make_shared<vl::EngineSetup>();
  if (!vl::SetUpEngine(vl::LoadAppConfig(""), engine.get(), &why)) {
    // The cloud service without keys could only fail: serve locally instead.
    vl::SetUpEngine(vl::LoadAppConfig("", "local"), engine.get(), &why);
  }
  local_ = engine->choice.local;
  description_ = engine->choice.description;

  list_ = std::make_unique<vl::FileList>(std::make_unique<vl::RealItemProber>());
  vl::JobEnvironment env;
  env.list = list_.get();
  env.prompter = &prompter;
  env.localEngine = engine->choice.local;
  env.localRecognizer = engine->recognizer.get();
  jobs_ = makeJobs ? makeJobs(env) : std::make_unique<vl::ConversionJobs>(env);
  engine_ = engine;

  dispatcher_ = std::make_unique<vl::CImgEvtManager>();
  dispatcher_->SetJobs(jobs_.get());
  dispatcher_->SetWindowSink(&sink);
}

WindowSession::~WindowSession() {
  if (!Shutdown(std::chrono::seconds(10))) {
    // A worker is still inside a request: keep what it uses alive.
    (void)list_.release();
    (void)jobs_.release();
    (void)dispatcher_.release();
    new std::shared_ptr<void>(engine_);
    return;
  }
  RemoveAllItems();
}

bool WindowSession::Shutdown(std::chrono::milliseconds timeout) {
  if (shutDown_) return true;
  dispatcher_->Enqueue(vl::CMD_STOP, 0);
  dispatcher_->ProcessNext();
  if (!dispatcher_->WaitUntilIdle(timeout)) return false;
  dispatcher_->SetWindowSink(nullptr);
  shutDown_ = true;
  return true;
}

void WindowSession::RemoveAllItems() {
  while (list_->Count() > 0) {
    const vl::FileItem item = list_->Get(0);
    // The preview WAV lies in the temporary folder and is the item's own.
    if (!item.previewPath.empty()) unlink(item.previewPath.c_str());
    list_->RemoveAt(0);
  }
}

}  // namespace vlui
