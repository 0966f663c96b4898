#pragma once
// The dispatcher's command vocabulary. The numeric values are part of the
// window messages (OnCommandDone reports them as int) and stay fixed.
#include <cstdint>

#include "model/codes.h"  // CodeValue gives a command's number

namespace vl {

enum class CommandCode : int32_t {
  kProbe = 0,
  kNoop = 1,
  kConvertList = 2,
  kClear = 3,
  kStop = 4,
  kPreviewItem = 5,
  kConvertText = 6,
};

// True for the commands that run a conversion job (they count as job
// workers, need the running flag, and are dropped from the queue by a stop).
inline bool IsConversionCommand(CommandCode code) {
  return code == CommandCode::kConvertList || code == CommandCode::kPreviewItem ||
         code == CommandCode::kConvertText;
}

struct QueuedCommand {
  CommandCode code = CommandCode::kNoop;
  int32_t argument = 0;  // a list row, or -1 / 0 when ignored
};

}  // namespace vl
