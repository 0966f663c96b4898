#pragma once
// How a running job asks a transfer or a wait in progress to end early.
#include <functional>

namespace vl {

// True once the caller wants the work abandoned; empty = never.
using CancelCheck = std::function<bool()>;

inline bool Cancelled(const CancelCheck& cancel) { return cancel && cancel(); }

}  // namespace vl
