#pragma once
// The recognised text of a speech-to-text output, read back for the window
// to show: a text or subtitle file as it is, a Word document through the
// document helper into a private file of the run folder.
#include <chrono>
#include <string>

namespace vlui {

// At most this much is read; a longer text shows its start.
constexpr size_t kRecognisedTextLimit = 4u << 20;

// True with *text set; else *why says what went wrong in plain words.
bool ReadRecognisedText(const std::string& output, const std::string& runFolder, std::chrono::milliseconds helperLimit,
                        std::string* text, std::string* why);

}  // namespace vlui
