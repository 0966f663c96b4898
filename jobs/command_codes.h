#pragma once
// The dispatcher's command vocabulary.
#include <cstdint>

namespace vl {

enum CommandCode : int32_t {
  CMD_PROBE = 0,
  CMD_NOOP = 1,
  CMD_CONVERT_LIST = 2,
  CMD_CLEAR = 3,
  CMD_STOP = 4,
  CMD_PREVIEW_ITEM = 5,
  CMD_CONVERT_TEXT = 6,
};

// True for the commands that run a conversion job (they count as job
// workers, need the running flag, and are dropped from the queue by a stop).
inline bool IsConversionCommand(int code) {
  return code == CMD_CONVERT_LIST || code == CMD_PREVIEW_ITEM || code == CMD_CONVERT_TEXT;
}

struct QueuedCommand {
  int32_t code = CMD_NOOP;
  int32_t argument = 0;  // a list row, or -1 / 0 when ignored
};

}  // namespace vl
