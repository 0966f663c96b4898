#pragma once
// The interface between the program and its crash-report component
// (libcatchhelper.so). Both sides are built by the same compiler from this
// header, so the virtual tables match.
#include <cstdint>

namespace vl {

// What OnDumpCaught answers: the text was dealt with (the service took it
// with a 2xx reply, or the settings say nothing is to be sent), or it did
// not reach the service and is to be offered again at a later start.
inline constexpr int32_t kDumpHandled = 1;
inline constexpr int32_t kDumpNotDelivered = 0;

// The program's answer to a caught crash: text is the crash description,
// ending at a zero byte. Returns kDumpHandled or kDumpNotDelivered.
class CDumpCatchObserverBase {
 public:
  virtual int32_t OnDumpCaught(const char* text) = 0;
  virtual ~CDumpCatchObserverBase() = default;
};

class IDumpCatchObserverRegistry {
 public:
  // Keeps the pointer and passes it every crash text waiting in the crash
  // folder (crashes of earlier runs), on a thread of the component's own.
  // False for a null observer or when one is already registered.
  virtual bool RegisterObserver(CDumpCatchObserverBase* observer) = 0;
  // Forgets the observer; returns once no call to it is running any more, so
  // the caller may destroy it afterwards.
  virtual void UnregisterObserver(CDumpCatchObserverBase* observer) = 0;

 protected:
  ~IDumpCatchObserverRegistry() = default;
};

class IBLLDumpCatchMgr {
 public:
  virtual IDumpCatchObserverRegistry* GetObserverRegistry() = 0;
  // Installs the crash handlers for this process. A crash text goes into a
  // file in crashFolder (created 0700 when missing) opened now, naming
  // version. Later calls change nothing and return the first call's result.
  // Registration arms with the default folder when this was never called.
  virtual bool Arm(const char* crashFolder, const char* version) = 0;

 protected:
  ~IBLLDumpCatchMgr() = default;
};

extern "C" {
typedef IBLLDumpCatchMgr* (*GetDumpCatchMgrFn)();
}

inline constexpr char kDumpCatchExportName[] = "getBLLDumpCatchMgrExportInterface";
inline constexpr char kCatchHelperFileName[] = "libcatchhelper.so";

// Crash texts in the crash folder: "crash-<seconds>-<pid>.txt" waits to be
// passed to the observer, "crash-<seconds>-<pid>.failed-<n>.txt" waits after
// n passes that did not reach the service, "crash-<seconds>-<pid>.delivered.txt"
// was passed, "crash-<seconds>-<pid>.unsent.txt" failed kMaxDeliveryTries
// times and is kept without being offered again.
inline constexpr char kCrashTextPrefix[] = "crash-";
inline constexpr char kCrashTextSuffix[] = ".txt";
inline constexpr char kDeliveredSuffix[] = ".delivered.txt";
inline constexpr char kFailedInfix[] = ".failed-";
inline constexpr char kUnsentSuffix[] = ".unsent.txt";
inline constexpr int kMaxDeliveryTries = 3;

}  // namespace vl
