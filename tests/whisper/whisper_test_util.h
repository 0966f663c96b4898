#pragma once
// Shared pieces of the Whisper tests: the downloaded test model (or the
// reason it is missing), recordings (read with ReadWav16k), and error rates.
#include <memory>
#include <string>
#include <vector>

#include "engine/local/whisper/whisper_model.h"
#include "tests/common/wav_16k.h"

namespace vltest {

// The tiny model loaded once for the whole test program; null with
// *skipReason set when it could not be downloaded.
// The int8 decoder is what the program runs; kFloat32 is the model file as
// it stands, for comparisons with the reference implementation.
std::shared_ptr<const vl::WhisperModel> TinyModel(
    std::string* skipReason, vl::WhisperModel::Precision precision = vl::WhisperModel::Precision::kInt8Decoder);

struct Recording {
  std::string wav;
  std::string words;  // reference transcript, lower case
};
// Debian's pocketsphinx-testdata read-speech recordings with transcripts.
std::vector<Recording> LibrivoxRecordings();

// Lower case, punctuation and hyphens to spaces, common abbreviations
// spelled out, so that a cased, punctuated transcript compares by words.
std::string NormalizeEnglish(const std::string& text);
// Word error rate in percent over all pairs (edit distance / reference words).
double WordErrorRate(const std::vector<std::string>& refs, const std::vector<std::string>& hyps);
// Character error rate in percent, ignoring spaces and punctuation.
double CharErrorRate(const std::string& ref, const std::string& hyp);

// Chinese text in simplified characters (OpenCC's t2s); the text itself
// when opencc cannot run.
std::string ToSimplified(const std::string& text);

// Mandarin speech synthesized by espeak-ng, at 16 kHz; empty on failure.
std::vector<float> SynthesizeMandarin(const std::string& text);
// The same in any espeak-ng voice ("en-us", ...).
std::vector<float> SynthesizeSpeech(const std::string& voice, const std::string& text);

// English speech synthesized by espeak-ng (its default voice, 130 words a
// minute), at 16 kHz.
std::vector<float> SynthesizeEnglish(const std::string& text);
// A signal sox makes from nothing (`sox -n ... synth ARGS...`), 16 kHz mono,
// without dither; empty on failure.
std::vector<float> SoxSignal(const std::vector<std::string>& synthArgs);

// The samples as the 16-bit little-endian PCM that chunks and requests carry.
std::vector<unsigned char> Pcm16(const std::vector<float>& samples);

}  // namespace vltest

// Skips the current test with the reason when the model could not be
// downloaded; fails it when a downloaded model does not load.
#define VL_REQUIRE_TINY_MODEL(var)                                  \
  std::string vlSkipReason_;                                        \
  std::shared_ptr<const vl::WhisperModel> var = vltest::TinyModel(&vlSkipReason_); \
  if (!var && vlSkipReason_.rfind("FAILED", 0) == 0) FAIL() << vlSkipReason_; \
  if (!var) GTEST_SKIP() << vlSkipReason_
