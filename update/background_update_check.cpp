/*
 * Runs one update check on its own thread and passes a changed record to the callback.
 */
#include "update/background_update_check.h"

#include "update/update_check.h"

namespace vl {

BackgroundUpdateCheck::BackgroundUpdateCheck(std::string updateUrl, AppInfo info, Answered answered) {
  thread_ = std::thread([this, url = std::move(updateUrl), info = std::move(info), answered = std::move(answered)]() mutable {
    const bool applied = CheckForUpdate(url, info, &stop_);
    // A stop that came during the request suppresses the callback even when the reply was applied.
    if (applied && !stop_ && answered) answered(info);
    ended_ = true;
  });
}

// The thread reads stop_ and writes ended_, so it must finish before these members go.
BackgroundUpdateCheck::~BackgroundUpdateCheck() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void TakeUpdateFields(const AppInfo& checked, AppInfo& into) {
  if (checked.updateAvailable) into.updateAvailable = true;  // once set it stays set
  into.updateNotes = checked.updateNotes;
  into.supportAccount = checked.supportAccount;
}

}  // namespace vl
