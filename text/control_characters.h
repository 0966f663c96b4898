#pragma once
// Control characters a text may carry but no speech service can take.
#include <string>

namespace vl {

// True for C0 control code points other than tab and the line breaks
// (LF, VT, FF, CR): NUL, ESC, BEL and the like.
inline bool IsStrayControl(char32_t cp) {
  return cp < 0x20 && cp != U'\t' && cp != U'\n' && cp != U'\v' && cp != U'\f' && cp != U'\r';
}

// Removes those control characters from UTF-8 text. A request text is a C
// string on the service's side: a NUL would end it there and drop the rest.
// In UTF-8 a byte below 0x20 is always a character of its own, so removing
// bytes removes exactly the decoded code points.
void DropStrayControls(std::string& utf8);

}  // namespace vl
