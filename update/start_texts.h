#pragma once
// The start-up's user-visible texts, shared by every front end.
namespace vl {

inline constexpr char kUpdateOfferTitle[] = "更新";
inline constexpr char kUpdateOfferLine1[] = "发现新版本，是否立即升级到最新版本?";
inline constexpr char kUpdateOfferAccept[] = "下载更新";
inline constexpr char kUpdateOfferDecline[] = "取消";
// Shown when AutoUpdate could not be started; the program then starts as usual.
inline constexpr char kUpdaterFailedLine1[] = "无法启动升级程序";

inline constexpr char kLowDiskTitle[] = "提示";
inline constexpr char kLowDiskOk[] = "确定";
inline constexpr char kLowDiskCancel[] = "取消";

// The crash-report component's notices.
inline constexpr char kNoticeTitle[] = "提示";
inline constexpr char kErrorTitle[] = "错误";
inline constexpr char kCatchLoadFailed[] = "无法加载DLL,catchhelper.dll";
inline constexpr char kCatchExportMissing[] = "无法获取导出函数,getBLLDumpCatchMgrExportInterface";
inline constexpr char kCatchExportNull[] = "函数返回空,getBLLDumpCatchMgrExportInterface";

}  // namespace vl
