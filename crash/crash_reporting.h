#pragma once
// The start-up's first step: load the crash-report component, arm it and
// register the upload observer; undone in order at shutdown.
#include <memory>
#include <string>

#include "crash/catch_helper_dll.h"
#include "crash/dump_catch_upload.h"

namespace vl {

struct CrashReportingOptions {
  std::string libraryPath;  // the component; default: the helper folder's
  std::string crashFolder;  // where crash texts are written
  std::string version;      // named in every crash text
  CrashUploadSettings upload;
};

// The data folder's "crashes/" (crash texts outlive the temp folder's clean-up).
std::string GetCrashFolder();

// From the process-wide record and the user's settings ("LogUrl", "CrashUpload").
CrashReportingOptions DefaultCrashReportingOptions();

class CrashReporting {
 public:
  // A component that cannot be loaded gives its notice through `notice` once
  // and costs only crash reporting. Crash texts of earlier runs are passed to
  // the observer on the component's thread; `notice` is then called from
  // that thread. It must post the notice to the user-interface thread and
  // return without waiting for it: shutdown waits for a running upload call,
  // so a notice that waited for the (shutting down) user-interface thread
  // would never return.
  CrashReporting(const CrashReportingOptions& options, NoticeFn notice);
  // Ends a running upload, unregisters the observer (waiting for a running
  // call to return), then destroys it. The component stays loaded and armed.
  ~CrashReporting();
  CrashReporting(const CrashReporting&) = delete;
  CrashReporting& operator=(const CrashReporting&) = delete;

  bool active() const { return registry_ != nullptr; }

 private:
  CCatchHelperDll holder_;
  std::unique_ptr<CBLLDumpCatchUpload> observer_;
  IDumpCatchObserverRegistry* registry_ = nullptr;
};

}  // namespace vl
