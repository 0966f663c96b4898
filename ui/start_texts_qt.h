#pragma once
// The start-up's notices (update offer, low disk, crash component) in the
// user's language. Their texts live toolkit-free in startup/; they are
// translated here, at the Qt side, in the context "vlui::StartTexts".
#include <QString>

#include <string>

namespace vlui {

// The text in the user's language: one of startup/start_texts.h's, or
// unchanged when it is none of them (a server's reply, a system error).
std::string StartText(const std::string& text);
// vl::LowDiskLine1 / LowDiskLine2 in the user's language.
std::string LowDiskText1(const std::string& place);
std::string LowDiskText2(const std::string& place);

}  // namespace vlui
