#pragma once

namespace vl {

// Runs curl_global_init exactly once for the process. Every code path that
// creates a libcurl handle calls it first; call_once makes the first caller
// finish the initialisation before any other thread can create a handle.
bool EnsureCurlGlobalInit();

}  // namespace vl
