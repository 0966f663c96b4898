#pragma once
// The workers' notices in the window's language. Their texts are the core's
// own Chinese (cloud/, jobs/), which knows no toolkit; they are translated
// here, when shown, in the context "notices" that translations/fill_ts.py
// writes from the core's sources.
#include "model/prompter.h"

namespace vlui {

// Each text of the tip in the window's language; a text the catalogue does
// not hold (a path, a server's reason) stays as it is.
vl::TipText NoticeInWindowLanguage(vl::TipText tip);

}  // namespace vlui
