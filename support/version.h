#pragma once
// The program's version, as `--version` prints it. The build checks that it
// matches the project version in the top CMakeLists.txt.

namespace vl {

inline constexpr char kProgramVersion[] = "2.2.4";

}  // namespace vl
