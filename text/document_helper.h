#pragma once
// Runs the document helper program, which converts between Word documents
// and plain text; the direction follows from the two paths' extensions.
#include <chrono>
#include <string>

namespace vl {

// The helper's file name in the helper folder.
constexpr const char* kDocumentHelperName = "build_3party";

// GetHelperFolder() + "/build_3party".
std::string DocumentHelperPath();

// Runs the helper from the helper folder and waits at most `limit` (the
// caller's "HelperTimeout" setting). True only when the helper ended
// by itself with exit code 0 and the output is not empty; on any failure
// the output file (when it exists) is left empty and *why (when given)
// says what happened: the helper's own reason (its last stderr line), a
// signal, the time limit, or that it could not be started. Input and output
// naming the same file is refused without running anything.
bool RunDocumentHelper(const std::string& input, const std::string& output, std::chrono::milliseconds limit,
                       std::string* why = nullptr);

// The same with an explicit helper program and time limit. The helper gets
// exactly (helperPath, input, output) as its arguments, no shell, no open
// descriptors beyond stdout and stderr (stderr is read by the launcher);
// on timeout it is killed.
bool RunDocumentHelperAt(const std::string& helperPath, const std::string& input,
                         const std::string& output, std::chrono::milliseconds limit,
                         std::string* why = nullptr);

}  // namespace vl
