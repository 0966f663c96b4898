/*
 * Strips stray control bytes from a string in place, keeping the others in order.
 */
#include "text/control_characters.h"

#include <algorithm>

namespace vl {

void DropStrayControls(std::string& utf8) {
  utf8.erase(std::remove_if(utf8.begin(), utf8.end(),
                            [](char c) { return IsStrayControl(static_cast<unsigned char>(c)); }),
             utf8.end());
}

}  // namespace vl
