/*
 * Supplies the Whisper tests with a model, audio and error rates. Audio comes from installed
 * recordings or from command line tools that write into a temporary folder, and is read back as 16
 * kHz samples. Transcripts are scored by reducing reference and hypothesis to comparable words or
 * characters and dividing their edit distance by the reference length. A tool that fails yields an
 * empty or unconverted result, which the calling test has to check. The only state shared between
 * calls is the model cache, guarded by a mutex.
 */
#include "tests/whisper/whisper_test_util.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "tests/common/test_support.h"

namespace vltest {

namespace {

const char kLibrivox[] = "/usr/share/pocketsphinx/test/data/librivox";

// Splits at runs of whitespace, so no empty words arise and blank text gives an empty list.
std::vector<std::string> Split(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Counts the fewest insertions, deletions and substitutions that turn a into b, keeping just two
// rows of the table. "a b c" against "a x c d" gives 2: one substitution and one insertion.
template <typename T>
size_t EditDistance(const std::vector<T>& a, const std::vector<T>& b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  // Row zero: reaching the first j elements of b from nothing takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    // The finished row becomes prev, which is why the result is read from prev. With an empty a
    // the loop never runs and row zero already holds the answer.
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// UTF-8 code points of the text without spaces and punctuation (ASCII
// and the CJK marks).
std::vector<std::u32string::value_type> Characters(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length and its own payload bits. For E8 BF 99 the length is 3, and
    // cp goes from 0x08 to 0x23F to 0x8FD9.
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    // The second bound keeps a character cut off at the end of the text from reading past it.
    for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += len;
    // isalnum is reached only for ASCII values, since it is not defined for large code points. The
    // full-width comma (FF0C) and the ideographic full stop (3002) fall in the two ranges.
    bool punct = (cp < 0x80 && !std::isalnum(static_cast<int>(cp))) || (cp >= 0x3000 && cp <= 0x303F) ||
                 (cp >= 0xFF00 && cp <= 0xFF20) || cp == 0xFF1F || cp == 0xFF01;
    if (!punct) out.push_back(cp);
  }
  return out;
}

}  // namespace

std::shared_ptr<const vl::WhisperModel> TinyModel(std::string* skipReason, vl::WhisperModel::Precision precision) {
  static std::mutex mu;
  static std::map<vl::WhisperModel::Precision, std::shared_ptr<const vl::WhisperModel>> models;
  static std::map<vl::WhisperModel::Precision, std::string> reasons;
  // Held during the load as well, so a second caller waits for the result instead of loading the
  // model again.
  std::lock_guard<std::mutex> lock(mu);
  if (!reasons.count(precision)) {
    // Creating the entry marks this precision as tried, whatever the outcome. Failures are
    // therefore remembered too, and an empty reason means success.
    std::string& reason = reasons[precision];
    std::string unavailable = ReadFile(std::string(VL_TEST_MODELS_DIR) + "/openai/whisper-tiny.unavailable");
    if (!unavailable.empty()) {
      reason = "the test model could not be downloaded, so this test is skipped: " + unavailable;
    } else {
      vl::WhisperLoadResult r = vl::WhisperModel::Load(VL_TINY_MODEL_DIR, precision);
      models[precision] = r.model;
      // A model the fixture says it downloaded must load: that is a failure.
      if (!r.model) reason = "FAILED to load the downloaded test model: " + r.reason;
    }
  }
  std::shared_ptr<const vl::WhisperModel> model = models[precision];
  // VL_REQUIRE_TINY_MODEL fails the test when the reason starts with "FAILED" and skips it
  // otherwise, so that prefix must stay as it is.
  if (!model) *skipReason = reasons[precision];
  return model;
}

std::vector<Recording> LibrivoxRecordings() {
  std::vector<Recording> out;
  std::ifstream in(std::string(kLibrivox) + "/transcription");
  for (std::string line; std::getline(in, line);) {
    // A line reads like "<s> some words </s> (name)": the last pair of parentheses holds the name
    // of the wav file. Lines without such a pair are passed over.
    size_t open = line.rfind('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::string words;
    for (const std::string& w : Split(line.substr(0, open))) {
      if (w != "<s>" && w != "</s>") words += (words.empty() ? "" : " ") + w;
    }
    out.push_back({std::string(kLibrivox) + "/" + line.substr(open + 1, close - open - 1) + ".wav", words});
  }
  return out;
}

std::string NormalizeEnglish(const std::string& text) {
  static const std::map<std::string, std::string> kSpelled = {
      {"mr", "mister"}, {"mrs", "missus"}, {"dr", "doctor"}, {"st", "saint"}};
  std::string plain;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // Apostrophes stay, so "don't" remains one word, while "well-known" becomes two. The unsigned
    // value is needed because isalnum and tolower are undefined for negative characters.
    plain += std::isalnum(u) || c == '\'' ? static_cast<char>(std::tolower(u)) : ' ';
  }
  std::string out;
  for (const std::string& w : Split(plain)) {
    // Looked up after punctuation is gone, so "Mr. Smith's" becomes "mister smith's".
    auto it = kSpelled.find(w);
    out += (out.empty() ? "" : " ") + (it == kSpelled.end() ? w : it->second);
  }
  return out;
}

double WordErrorRate(const std::vector<std::string>& refs, const std::vector<std::string>& hyps) {
  size_t errors = 0, words = 0;
  for (size_t i = 0; i < refs.size() && i < hyps.size(); ++i) {
    std::vector<std::string> r = Split(NormalizeEnglish(refs[i])), h = Split(NormalizeEnglish(hyps[i]));
    errors += EditDistance(r, h);
    words += r.size();
  }
  // Errors are pooled before dividing: 2 errors in 10 words and none in 30 give 5 %, not the 10 %
  // mean of the two rates. Inserted words can push the rate above 100.
  return words ? 100.0 * static_cast<double>(errors) / static_cast<double>(words) : 0.0;
}

double CharErrorRate(const std::string& ref, const std::string& hyp) {
  std::vector<char32_t> r = Characters(ref), h = Characters(hyp);
  return r.empty() ? 0.0 : 100.0 * static_cast<double>(EditDistance(r, h)) / static_cast<double>(r.size());
}

std::string ToSimplified(const std::string& text) {
  TempDir dir;
  std::string in = dir.file("t.txt"), out = dir.file("s.txt");
  WriteFile(in, text);
  if (RunTool({"opencc", "-c", "t2s.json", "-i", in, "-o", out}) != 0) return text;
  std::string s = ReadFile(out);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::vector<float> SynthesizeMandarin(const std::string& text) { return SynthesizeSpeech("cmn-latn-pinyin", text); }

std::vector<float> SynthesizeSpeech(const std::string& voice, const std::string& text) {
  TempDir dir;
  std::string raw = dir.file("speech.wav"), wav = dir.file("speech16k.wav");
  if (RunTool({"espeak-ng", "-v", voice, "-w", raw, text}) != 0) return {};
  // espeak-ng writes at its own sample rate, so ffmpeg converts to 16 kHz mono. With -nostdin it
  // leaves the test program's input alone.
  if (RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", raw, "-ac", "1", "-ar", "16000", "-c:a",
               "pcm_s16le", wav}) != 0)
    return {};
  return ReadWav16k(wav);
}

std::vector<float> SynthesizeEnglish(const std::string& text) {
  TempDir dir;
  std::string raw = dir.file("en.wav"), wav = dir.file("en16k.wav");
  if (RunTool({"espeak-ng", "-s", "130", "-w", raw, text}) != 0) return {};
  if (RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", raw, "-ac", "1", "-ar", "16000", "-c:a",
               "pcm_s16le", wav}) != 0)
    return {};
  return ReadWav16k(wav);
}

std::vector<float> SoxSignal(const std::vector<std::string>& synthArgs) {
  TempDir dir;
  const std::string wav = dir.file("signal.wav");
  // sox expects effects after the output file, so "synth" and its arguments come last.
  std::vector<std::string> args = {"sox", "-D", "-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth"};
  args.insert(args.end(), synthArgs.begin(), synthArgs.end());
  if (RunTool(args) != 0) return {};
  return ReadWav16k(wav);
}

std::vector<unsigned char> Pcm16(const std::vector<float>& samples) {
  std::vector<unsigned char> pcm;
  for (float f : samples) {
    // Samples must lie within -1 to 1 to fit 16 bits. The cast drops the fraction: 0.5 gives 16383
    // (0x3FFF), stored as FF 3F.
    const int16_t v = static_cast<int16_t>(f * 32767.0f);
    pcm.push_back(static_cast<unsigned char>(v & 0xff));
    pcm.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
  }
  return pcm;
}

}  // namespace vltest
