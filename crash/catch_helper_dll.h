#pragma once
// The program's holder of the crash-report component.
#include <functional>
#include <string>

#include "crash/dump_catch_interface.h"

namespace vl {

// A notice for the user: title and text. Without a toolkit here, the caller
// shows it (a message box with an OK button) and returns once it is closed.
using NoticeFn = std::function<void(const std::string& title, const std::string& text)>;

class CCatchHelperDll {
 public:
  // Loads the component from libraryPath (default: libcatchhelper.so in the
  // helper folder; never by bare name). Each failed step gives its notice
  // under "提示" and leaves the holder empty.
  explicit CCatchHelperDll(NoticeFn notice, std::string libraryPath = DefaultPath());
  // Leaves the library loaded: its handlers stay in place until the process ends.
  virtual ~CCatchHelperDll() = default;
  CCatchHelperDll(const CCatchHelperDll&) = delete;
  CCatchHelperDll& operator=(const CCatchHelperDll&) = delete;

  virtual bool Reset();  // unload, then report success
  virtual bool Load();   // reset, then the loading steps; true with a manager
  virtual bool FreeLib();
  virtual void Clear();
  virtual void Unload();

  IBLLDumpCatchMgr* Manager() const { return manager_; }
  static std::string DefaultPath();

 private:
  NoticeFn notice_;
  std::string path_;
  void* library_ = nullptr;
  GetDumpCatchMgrFn export_ = nullptr;
  IBLLDumpCatchMgr* manager_ = nullptr;
};

}  // namespace vl
