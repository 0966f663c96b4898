// libcatchhelper.so: the crash-report component. The program finds it
// through one exported function and talks to it through the interfaces of
// crash/dump_catch_interface.h.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "crash/dump_catch_interface.h"
#include "support/paths.h"
#include "tools/catchhelper/crash_writer.h"
#include "tools/catchhelper/pending_crashes.h"

namespace vl {
namespace {

// Delivered texts, and texts given up on, kept for the user to read.
constexpr size_t kKeptTexts = 20;

class DumpCatchManager final : public IBLLDumpCatchMgr, public IDumpCatchObserverRegistry {
 public:
  ~DumpCatchManager() {
    // Reached at process exit; a program that unregistered has no thread here.
    if (delivery_.joinable()) delivery_.detach();
  }

  IDumpCatchObserverRegistry* GetObserverRegistry() override { return this; }

  bool Arm(const char* crashFolder, const char* version) override {
    std::lock_guard<std::mutex> lock(armMutex_);
    if (armTried_) return armed_;
    armTried_ = true;
    folder_ = crashFolder ? crashFolder : "";
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    armed_ = ArmCrashWriter(folder_, version ? version : "", nullptr);
    return armed_;
  }

  bool RegisterObserver(CDumpCatchObserverBase* observer) override {
    if (!observer) return false;
    if (!ArmTried()) {
      const std::string data = GetProgramDataFolder();
      if (!data.empty()) Arm((data + "crashes/").c_str(), "unknown");
    }
    {
      std::lock_guard<std::mutex> lock(callMutex_);
      if (observer_) return false;
    }
    if (delivery_.joinable()) delivery_.join();
    {
      std::lock_guard<std::mutex> lock(callMutex_);
      observer_ = observer;
      registered_ = observer;
      stopping_ = false;
    }
    if (!folder_.empty()) delivery_ = std::thread([this] { DeliverWaitingTexts(); });
    return true;
  }

  void UnregisterObserver(CDumpCatchObserverBase* observer) override {
    if (!observer || registered_.load() != observer) return;
    stopping_ = true;  // a call that returns from now on was cut short by the program's exit
    {
      std::lock_guard<std::mutex> lock(callMutex_);  // waits for a running call
      observer_ = nullptr;
      registered_ = nullptr;
    }
    if (delivery_.joinable() && delivery_.get_id() != std::this_thread::get_id()) delivery_.join();
  }

 private:
  bool ArmTried() {
    std::lock_guard<std::mutex> lock(armMutex_);
    return armTried_;
  }

  // Crash texts of earlier runs, one call each, oldest first. The first
  // one that does not reach the service ends the pass: the service is
  // likely down, and the rest wait for a later start without a count.
  void DeliverWaitingTexts() {
    RecoverOrphans(folder_);
    for (const std::string& name : WaitingCrashTexts(folder_)) {
      if (stopping_) return;
      std::string claimed;
      if (!ClaimCrashText(folder_, name, &claimed)) continue;
      const std::string text = ReadCrashText(claimed);
      std::lock_guard<std::mutex> lock(callMutex_);
      if (!observer_) {
        Unclaim(folder_, name, claimed);
        return;
      }
      if (observer_->OnDumpCaught(text.c_str()) == kDumpHandled) {
        MarkDelivered(folder_, name, claimed, kKeptTexts);
        continue;
      }
      if (stopping_) {  // the upload was cut short by the program's exit: the text waits, not counted
        Unclaim(folder_, name, claimed);
        return;
      }
      MarkFailed(folder_, name, claimed, kMaxDeliveryTries, kKeptTexts);
      return;
    }
  }

  std::mutex armMutex_;
  bool armTried_ = false;
  bool armed_ = false;
  std::string folder_;
  std::mutex callMutex_;
  CDumpCatchObserverBase* observer_ = nullptr;
  std::atomic<CDumpCatchObserverBase*> registered_{nullptr};  // observer_, readable without the lock
  std::atomic<bool> stopping_{false};
  std::thread delivery_;
};

}  // namespace
}  // namespace vl

extern "C" __attribute__((visibility("default"))) vl::IBLLDumpCatchMgr* getBLLDumpCatchMgrExportInterface() {
  static vl::DumpCatchManager manager;
  return &manager;
}
