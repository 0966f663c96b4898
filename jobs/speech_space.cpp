#include "jobs/speech_space.h"

#include <sys/stat.h>

#include "support/file_error.h"
#include "support/paths.h"

namespace vl {
namespace {

// Output bytes per byte of 16 kHz mono PCM (256 kbit/s): Mp3 at most
// 160 kbit/s at that rate, Amr 12.2 kbit/s, Wav the PCM itself.
double OutputShare(FormatCode kind) {
  switch (kind) {
    case FormatCode::kMp3: return 160.0 / 256.0;
    case FormatCode::kAmr: return 12.2 / 256.0;
    default: return 1.0;
  }
}

bool SameDisk(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev;
}

}  // namespace

SpeechSpaceCheck::SpeechSpaceCheck(std::string workFolder, std::string outputFolder, FormatCode outputKind)
    : work_(workFolder.empty() ? GetTempFolder() : std::move(workFolder)),
      output_(std::move(outputFolder)),
      outputShare_(OutputShare(outputKind)),
      sameDisk_(output_.empty() || SameDisk(work_, output_)) {}

std::string SpeechSpaceCheck::Check(uint64_t pcmStillToWrite, uint64_t outputBytes, bool more) const {
  // While the output is encoded the whole PCM is still there: on one disk
  // both must fit at once.
  if (sameDisk_) return FreeSpaceProblem(work_, pcmStillToWrite + outputBytes, more);
  std::string problem = FreeSpaceProblem(work_, pcmStillToWrite, more);
  if (problem.empty()) problem = FreeSpaceProblem(output_, outputBytes);
  return problem;
}

std::string SpeechSpaceCheck::Before(int64_t characters) const {
  if (characters <= 0) return "";
  const uint64_t pcm = static_cast<uint64_t>(characters) * kMinPcmBytesPerCharacter;
  return Check(pcm, static_cast<uint64_t>(static_cast<double>(pcm) * outputShare_), false);
}

std::string SpeechSpaceCheck::During(int64_t sourceDone, int64_t sourceTotal, int64_t pcmBytes) const {
  if (sourceDone <= 0 || pcmBytes <= 0 || sourceTotal <= sourceDone) return "";
  const double perByte = static_cast<double>(pcmBytes) / static_cast<double>(sourceDone);
  const uint64_t rest = static_cast<uint64_t>(perByte * static_cast<double>(sourceTotal - sourceDone));
  const uint64_t output = static_cast<uint64_t>(static_cast<double>(pcmBytes + rest) * outputShare_);
  return Check(rest, output, true);
}

}  // namespace vl
