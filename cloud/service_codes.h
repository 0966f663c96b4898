#pragma once
// The speech service's codes for the user's choices, in one place for
// every front end.
#include <string>

namespace vl {

// Voice index as offered to the user (0 standard female, 1 standard male,
// 2 emotional female, 3 emotional male) -> the service's "per" code ("0",
// "1", "4", "3"); anything else -> "0".
std::string VoiceCodeOf(int index);
// Recognition language ("zh", "en") -> the service's dev_pid ("1537",
// "1737"); anything else -> the Chinese model's "1537".
std::string DevPidOf(const std::string& language);

}  // namespace vl
