#pragma once
// The start-up's user-visible texts, shared by every front end; the
// crash-report component's notices are among them.
#include "crash/crash_texts.h"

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

}  // namespace vl
