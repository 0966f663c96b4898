#include "crash/catch_helper_dll.h"

#include <dlfcn.h>

#include "crash/crash_texts.h"
#include "support/paths.h"

namespace vl {

std::string CCatchHelperDll::DefaultPath() {
  const std::string folder = GetHelperFolder();
  return folder.empty() ? std::string() : JoinPath(folder, kCatchHelperFileName);
}

CCatchHelperDll::CCatchHelperDll(NoticeFn notice, std::string libraryPath)
    : notice_(std::move(notice)), path_(std::move(libraryPath)) {
  Load();
}

bool CCatchHelperDll::Reset() {
  Unload();
  return true;
}

bool CCatchHelperDll::Load() {
  Reset();
  auto tell = [this](const char* text) {
    if (notice_) notice_(kNoticeTitle, text);
    return false;
  };
  // NODELETE: the component's signal handlers must outlive any dlclose.
  library_ = path_.empty() ? nullptr : dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library_) return tell(kCatchLoadFailed);
  export_ = reinterpret_cast<GetDumpCatchMgrFn>(dlsym(library_, kDumpCatchExportName));
  if (!export_) return tell(kCatchExportMissing);
  manager_ = export_();
  if (!manager_) return tell(kCatchExportNull);
  return true;
}

bool CCatchHelperDll::FreeLib() { return !library_ || dlclose(library_) == 0; }

void CCatchHelperDll::Clear() {
  library_ = nullptr;
  export_ = nullptr;
  manager_ = nullptr;
}

void CCatchHelperDll::Unload() {
  FreeLib();
  Clear();
}

}  // namespace vl
