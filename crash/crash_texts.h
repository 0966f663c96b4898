#pragma once
// The crash-report component's notices: loading it and the crash-log
// upload's answers. The start-up shows them among its own texts.
namespace vl {

inline constexpr char kNoticeTitle[] = "提示";
inline constexpr char kErrorTitle[] = "错误";
inline constexpr char kCatchLoadFailed[] = "无法加载DLL,catchhelper.dll";
inline constexpr char kCatchExportMissing[] = "无法获取导出函数,getBLLDumpCatchMgrExportInterface";
inline constexpr char kCatchExportNull[] = "函数返回空,getBLLDumpCatchMgrExportInterface";

}  // namespace vl
