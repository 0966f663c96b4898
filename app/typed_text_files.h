#pragma once
// The files typed-text commands leave in the run folder: the text handed
// to each command and the try-listen WAVs they make. Without this they pile
// up there, one per command, until the program ends.
//
// The session's messages pass through here on their way to the front end;
// when a command ends, every typed text no command still reads is removed,
// and every typed try-listen WAV but the newest (the one the window is
// about to play).
#include <mutex>
#include <string>
#include <vector>

#include "model/window_sink.h"

namespace vl {

class CImgEvtManager;

class TypedTextFiles final : public IWindowSink {
 public:
  TypedTextFiles(IWindowSink& frontEnd, std::string runFolder);
  // Wiring, once, before the first command.
  void SetDispatcher(const CImgEvtManager* dispatcher);
  // A typed text just handed to the dispatcher.
  void AddSource(const std::string& path);
  // Removes what no command needs any more.
  void Sweep();

  void OnProbeDone(const std::string& workPath, bool ok) override;
  void OnCommandDone(int argument, int code, const CommandOutcome& outcome) override;
  void OnItemProgress(int row, int percent) override;
  void OnItemDone(int row, const ItemOutcome& outcome) override;
  void OnItemText(int row, const std::string& text) override;

 private:
  IWindowSink& frontEnd_;
  const std::string runFolder_;
  const CImgEvtManager* dispatcher_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> sources_;
  std::string preview_;  // the newest typed try-listen WAV
};

}  // namespace vl
