#pragma once
// The check of a numeric option: a whole number within its bounds, with a
// message in plain words that shows what was given.
#include <CLI/CLI.hpp>

namespace vlcli {

// "" for a whole number from lo to hi; else e.g. "a whole number from 1 to
// 256 is needed, not \"abc\"".
CLI::Validator WholeNumber(int lo, int hi);

}  // namespace vlcli
