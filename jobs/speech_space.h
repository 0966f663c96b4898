#pragma once
// Room for text to speech: a text's speech is far larger than the text (a
// 50 MB text makes tens of GB of PCM), so the free space of the work folder
// and of the output folder is checked against an estimate before synthesis
// starts, and against the rate measured so far while it runs. A text that
// cannot fit fails early with the folder and the sizes, never with a full
// disk at the end.
#include <cstdint>
#include <string>

#include "model/codes.h"

namespace vl {

// 16 kHz mono 16-bit PCM per character of text: a low bound (fast English
// speech), so a text is never refused for room it would not need.
constexpr int64_t kMinPcmBytesPerCharacter = 800;

class SpeechSpaceCheck {
 public:
  // workFolder holds the PCM, outputFolder the encoded output of kind
  // outputKind (mp3, wav or amr).
  SpeechSpaceCheck(std::string workFolder, std::string outputFolder, FormatCode outputKind);

  // Before synthesis of a text of this many characters: "" or why it will
  // not fit.
  std::string Before(int64_t characters) const;
  // While it runs: `sourceDone` of `sourceTotal` text bytes have made
  // `pcmBytes` of PCM so far; "" or why the rest will not fit.
  std::string During(int64_t sourceDone, int64_t sourceTotal, int64_t pcmBytes) const;

 private:
  std::string Check(uint64_t pcmStillToWrite, uint64_t outputBytes, bool more) const;

  std::string work_;
  std::string output_;
  double outputShare_;  // output bytes per PCM byte
  bool sameDisk_;
};

}  // namespace vl
