// AudioConverter::EncodeAmr: raw PCM to an AMR-NB file (8000 Hz mono).
#include <opencore-amrnb/interf_enc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/amr_mode.h"
#include "audio/audio_converter.h"
#include "audio/convert_pcm.h"
#include "audio/pcm_file.h"
#include "audio/progress_reporter.h"
#include "audio/resample_pcm.h"
#include "model/unique_path.h"
#include "support/files.h"

namespace vl {

namespace {


// Encodes 16-bit PCM as AMR-NB frames written after the format's magic text. EncodeAmr checks the
// item, lets Prepare bring the sound to 8000 Hz mono through intermediate files where needed, then
// reads it in blocks, cuts each block into 160-sample frames and passes them one by one through
// the encoder to the writer. NearestAmrMode picks the codec mode once, before the loop. The output
// counts as finished only after Commit succeeds, and the intermediates must outlive the reader.
constexpr int kAmrRate = 8000;
constexpr size_t kFrameSamples = 160;  // 20 ms at 8000 Hz
constexpr size_t kMaxFrameBytes = 64;  // 32 bytes is the largest AMR-NB frame
// One read holds 500 x 160 = 80000 samples, ten seconds of speech. Keeping the block a whole
// number of frames means a full block never needs padding in the middle of the recording.
constexpr size_t kFramesPerRead = 500;
const char kAmrMagic[] = "#!AMR\n";

struct AmrEncoderExit {
  void operator()(void* s) const { Encoder_Interface_exit(s); }
};
using AmrEncoderPtr = std::unique_ptr<void, AmrEncoderExit>;

// Removes the intermediate files of the step when it ends.
class TempFiles {
 public:
  ~TempFiles() {
    for (const auto& p : paths_) RemoveFileQuietly(p);
  }
  // The path is recorded before the conversion that fills it has run, so a half-written file is
  // removed too. An empty result means no name was obtained, and nothing is recorded.
  std::string Reserve(const std::string& base) {
    std::string p = MakeUniquePath(base, true);
    if (!p.empty()) paths_.push_back(p);
    return p;
  }

 private:
  std::vector<std::string> paths_;
};

// Makes an 8000 Hz mono copy of the input into *prepared.
AudioStatus Prepare(const FileItem& item, const std::string& pcmIn, TempFiles* temps, std::string* prepared) {
  const std::string base = item.decodedPcmPath.empty() ? pcmIn : item.decodedPcmPath;
  std::string current = pcmIn;
  // The rate is changed before the channels, so ConvertPcm below sees 8000 Hz on both sides and
  // has only the channel count to change. A 44100 Hz stereo input uses two intermediates; an 8000
  // Hz mono one uses none, and *prepared is then pcmIn itself.
  if (item.sampleRate != kAmrRate) {
    std::string resampled = temps->Reserve(base);
    if (resampled.empty()) return AudioStatus::Fail(IntermediateProblem(base));
    AudioStatus done = ResamplePcm(current, resampled, item.sampleRate, kAmrRate, item.channels);
    if (!done) return done;
    current = resampled;
  }
  if (item.channels != 1) {
    std::string mono = temps->Reserve(base);
    if (mono.empty()) return AudioStatus::Fail(IntermediateProblem(base));
    AudioStatus done = ConvertPcm(current, kAmrRate, item.channels, 1, mono, kAmrRate, 1, 1);
    if (!done) return done;
    current = mono;
  }
  *prepared = current;
  return AudioStatus();
}

}  // namespace

int NearestAmrMode(int64_t bitsPerSecond) {
  static const struct {
    Mode mode;
    int64_t rate;
  } kModes[] = {{MR475, 4750}, {MR515, 5150}, {MR59, 5900},   {MR67, 6700},
                {MR74, 7400},  {MR795, 7950}, {MR102, 10200}, {MR122, 12200}};
  Mode best = MR475;
  int64_t bestDistance = INT64_MAX;
  for (const auto& m : kModes) {
    int64_t d = std::llabs(m.rate - bitsPerSecond);
    // The strict comparison keeps the earlier, lower mode on a tie: 4950 is 200 away from both
    // 4750 and 5150 and gives MR475. Rates outside the table land on its nearest end, so 64000
    // gives MR122.
    if (d < bestDistance) {
      best = m.mode;
      bestDistance = d;
    }
  }
  return best;
}

AudioStatus AudioConverter::EncodeAmr(FileItem item, const std::string& pcmIn, const std::string& out,
                                      int bitrateKbps, bool reportProgress) const {
  PcmWriter writer;
  if (item.sampleRate <= 0 || item.channels <= 0 || item.bitsPerSample != 16 || RegularFileBytes(pcmIn) <= 0) {
    RemoveFileQuietly(out);
    return AudioStatus::Fail("there is no usable audio to encode");
  }
  const int64_t total = RegularFileBytes(pcmIn);
  // Declared ahead of the reader, so on return the reader is destroyed before the files it may
  // have been reading are deleted.
  TempFiles temps;
  std::string input;
  AudioStatus prepared = Prepare(item, pcmIn, &temps, &input);
  PcmReader reader(kFrameSamples * kFramesPerRead, 2);
  // From here each step runs only while prepared still holds success, so the first failure is the
  // one returned. The output is opened last, once the encoder and input are ready.
  AmrEncoderPtr enc(prepared ? Encoder_Interface_init(0) : nullptr);
  if (prepared && !enc) prepared = AudioStatus::Fail("the Amr encoder could not be set up");
  if (prepared && !reader.Open(input)) prepared = AudioStatus::Fail(reader.FailureReason());
  // The size less one leaves out the string's terminator, so six bytes are written.
  if (prepared && (!writer.Open(out) || !writer.Write(kAmrMagic, sizeof(kAmrMagic) - 1)))
    prepared = AudioStatus::Fail(writer.FailureReason());
  if (!prepared) {
    RemoveFileQuietly(out);
    return prepared;
  }
  const int64_t inputBytes = RegularFileBytes(input);
  const Mode mode = static_cast<Mode>(NearestAmrMode(static_cast<int64_t>(bitrateKbps) * 1000));
  ProgressReporter progress(reportProgress ? progressSink() : nullptr, ProgressReporter::kEncode, item.workPath, total);
  std::vector<short> speech(kFrameSamples);
  unsigned char frame[kMaxFrameBytes];
  for (size_t got = reader.Read(); got > 0; got = reader.Read()) {
    if (StopRequested()) return AudioStatus::Fail(kAudioStopped);
    const short* pcm = reinterpret_cast<const short*>(reader.data());
    // A last block of 400 samples gives frames of 160, 160 and 80, the third filled up with 80
    // zeros.
    for (size_t at = 0; at < got; at += kFrameSamples) {
      // The last frame of the file is padded with silence rather than dropped.
      size_t n = std::min(kFrameSamples, got - at);
      std::copy(pcm + at, pcm + at + n, speech.begin());
      std::fill(speech.begin() + n, speech.end(), 0);
      int bytes = Encoder_Interface_Encode(enc.get(), mode, speech.data(), frame, 0);
      // The encoder returns the byte count of the frame, which depends on the mode, so exactly
      // that many bytes are written and not the whole buffer.
      if (bytes <= 0) return AudioStatus::Fail("the Amr encoder failed");
      if (!writer.Write(frame, static_cast<size_t>(bytes))) return AudioStatus::Fail(writer.FailureReason());
    }
    // Progress runs over the same total the step was given, whatever the
    // intermediate file's size.
    progress.ReportShare(reader.consumed(), inputBytes);
  }
  // A read of zero ends the loop both at the end of the input and on an error; this check tells
  // them apart before the file is committed.
  if (reader.failed()) return AudioStatus::Fail(reader.FailureReason());
  if (!writer.Commit()) return AudioStatus::Fail(writer.FailureReason());
  return AudioStatus();
}

}  // namespace vl
