#pragma once
// The start-up's update check, run beside the start-up: the window comes up
// at once however slow or silent the update service is, and the offer comes
// when the answer does.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "support/settings.h"

namespace vl {

class BackgroundUpdateCheck {
 public:
  // Called on the check's own thread with `info` as the reply changed it,
  // only when the service answered with update information. It must post
  // its work to the user-interface thread and return without waiting for
  // it: the destructor waits for it.
  using Answered = std::function<void(const AppInfo& checked)>;

  // Starts asking updateUrl (as CheckForUpdate does) for a copy of the
  // record; an empty address makes no request.
  BackgroundUpdateCheck(std::string updateUrl, AppInfo info, Answered answered);
  // Ends a request still running (within about a second) and waits for it.
  ~BackgroundUpdateCheck();
  BackgroundUpdateCheck(const BackgroundUpdateCheck&) = delete;
  BackgroundUpdateCheck& operator=(const BackgroundUpdateCheck&) = delete;

  // True until the request has ended (answered, failed or stopped).
  bool Running() const { return !ended_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// The update fields a check found, copied into the record the window reads.
void TakeUpdateFields(const AppInfo& checked, AppInfo& into);

}  // namespace vl
