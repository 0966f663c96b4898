#pragma once
#include <string>
#include <utility>
#include <vector>

namespace vl {

// Window message values, kept for anything that logs or compares them.
enum WindowMessage : int {
  MSG_PROBE_DONE = 1030,
  MSG_COMMAND_DONE = 1031,
  MSG_ITEM_PROGRESS = 1033,
  MSG_ITEM_DONE = 1034,
};

// How a finished command went: how many items were written and how many
// failed, so the caller opens the output folder or sets an exit code.
struct CommandOutcome {
  int succeeded = 0;
  int failed = 0;
};

// A further finished file of an item (its subtitles, its next chapter),
// written as a part file and claimed after the item's output.
struct CompanionOutput {
  std::string part;
  std::string final;  // the name it asks for
  // Named after the file claimed just before it (a.mp3 -> a.srt, even when
  // that became a_convert.mp3), with final's extension.
  bool besidePrevious = false;
};

// Result of one item, carried by OnItemDone.
struct ItemOutcome {
  bool ok = false;
  bool partial = false;     // the output holds part of the work and was kept
  std::string outputPath;   // empty when nothing was written
  std::string error;        // plain words for the user; never a secret
  std::string note;         // something the user should know about a success ("no speech was recognised")
  std::vector<CompanionOutput> companions;  // claimed in order after outputPath; empty once claimed
  std::string finalName;  // the name the output asks for instead of the reserved one (name_01.mp3), or ""

  // An item that failed for the reason given, with nothing written.
  static ItemOutcome Failed(std::string reason) {
    ItemOutcome out;
    out.error = std::move(reason);
    return out;
  }
};

// The four messages the workers send to the window, as typed calls. Each
// call is synchronous: the worker waits until the window has handled it.
class IWindowSink {
 public:
  virtual ~IWindowSink() = default;
  virtual void OnProbeDone(const std::string& workPath, bool ok) = 0;
  virtual void OnCommandDone(int argument, int code, const CommandOutcome& outcome) = 0;
  virtual void OnItemProgress(int row, int percent) = 0;
  virtual void OnItemDone(int row, const ItemOutcome& outcome) = 0;
  // A piece of recognised text as it comes (one chunk of the recording, in
  // order); for a front end that shows it live. Ignored unless overridden.
  virtual void OnItemText(int /*row*/, const std::string& /*text*/) {}
};

}  // namespace vl
