#pragma once
// What a Session is made of; shared by the files that implement it
// (session.cpp, session_window.cpp) and by nothing else.
#include <memory>

#include "app/app_config.h"
#include "app/engine_setup.h"
#include "app/run_folder.h"
#include "app/session.h"
#include "jobs/command_jobs.h"
#include "jobs/conversion_jobs.h"
#include "jobs/file_list.h"
#include "jobs/img_evt_manager.h"
#include "jobs/job_environment.h"

namespace vl {

// Declared in the order they are built; destroyed the other way round, so
// the dispatcher's worker ends before the jobs, the list, the engine and
// last the run folder go.
struct Session::Parts {
  AppConfig config;
  IWindowSink* sink = nullptr;
  IPrompter* prompter = nullptr;
  std::unique_ptr<vl::RunFolder> run;
  EngineSetup engine;
  std::unique_ptr<FileList> list;
  JobEnvironment env;
  std::unique_ptr<ConversionJobs> jobs;
  std::unique_ptr<ICommandJobs> replacedJobs;  // tests' jobs, when set
  std::unique_ptr<CImgEvtManager> dispatcher;
};

}  // namespace vl
