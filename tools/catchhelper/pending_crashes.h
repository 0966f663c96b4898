#pragma once
// Crash texts of earlier runs in the crash folder, and their hand-over.
#include <string>
#include <vector>

namespace vl {

// Turns the files of runs that ended without removing them into crash texts
// or nothing: an ".armed-" file whose lock is free belongs to a run that is
// gone (a non-empty one was cut short while crashing and is kept as a crash
// text, an empty one is deleted); a ".sending-" file whose run is gone goes
// back to waiting; an ".arming-" file of a run that is gone is deleted.
void RecoverOrphans(const std::string& folder);

// Names of the crash texts waiting to be passed on, oldest first.
std::vector<std::string> WaitingCrashTexts(const std::string& folder);

// Takes a waiting text for this process (a rename, so two programs starting
// at once never pass the same text twice); false when another took it.
// `claimed` is the name it now has.
bool ClaimCrashText(const std::string& folder, const std::string& name, std::string* claimed);
// The claimed file's text (at most 256 KiB).
std::string ReadCrashText(const std::string& path);
// After the hand-over: the text is kept as <name without .txt>.delivered.txt;
// only the newest `keep` delivered texts stay.
void MarkDelivered(const std::string& folder, const std::string& name, const std::string& claimed, size_t keep);
// After a pass that did not reach the service: the text waits again as
// <stem>.failed-<n>.txt, or, once it has failed `maxTries` times, is kept as
// <stem>.unsent.txt and no longer offered; only the newest `keep` of those stay.
void MarkFailed(const std::string& folder, const std::string& name, const std::string& claimed, int maxTries,
                size_t keep);
// The number of failed passes a waiting text's name records.
int FailedTries(const std::string& name);
// Gives a claimed text back (the observer went away before it was passed).
void Unclaim(const std::string& folder, const std::string& name, const std::string& claimed);

}  // namespace vl
