#include "engine/local/local_recognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/feat.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vl {
namespace {

struct ConfigFree {
  void operator()(cmd_ln_t* c) const { cmd_ln_free_r(c); }
};
struct DecoderFree {
  void operator()(ps_decoder_t* d) const { ps_free(d); }
};

// Model loading touches sphinxbase's process-wide logging set-up; loads are
// serialised and logging is switched off once (the library would otherwise
// print pages of diagnostics to stderr for every instance).
std::mutex& LoadMutex() {
  static std::mutex m;
  return m;
}

void AppendWords(const char* hyp, std::string* text) {
  if (!hyp || !*hyp) return;
  if (!text->empty()) text->push_back(' ');
  text->append(hyp);
}

// Block size fed to the decoder between voice-detector checks (128 ms).
constexpr size_t kBlock = 2048;

}  // namespace

struct LocalRecognizer::Decoder {
  std::unique_ptr<cmd_ln_t, ConfigFree> config;
  std::unique_ptr<ps_decoder_t, DecoderFree> ps;
  // The cepstral mean the model starts from. The decoder adapts it to each
  // utterance and would carry it into the next request; restoring it makes
  // a chunk's words independent of which decoder of a pool got it and of
  // what that decoder heard before.
  cmn_t* cmn = nullptr;
  std::vector<mfcc_t> initialMean;
  bool utteranceOpen = false;  // a stopped call did not close its utterance
};

LocalRecognizer::LocalRecognizer(const RecognizerModel& model) {
  std::lock_guard<std::mutex> lock(LoadMutex());
  static std::once_flag quiet;
  std::call_once(quiet, [] { err_set_logfp(nullptr); });
  auto d = std::make_unique<Decoder>();
  d->config.reset(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel().c_str(),
                              "-lm", model.languageModel().c_str(), "-dict",
                              model.dictionary().c_str(), nullptr));
  if (!d->config) return;
  d->ps.reset(ps_init(d->config.get()));
  if (!d->ps) return;
  feat_t* feat = ps_get_feat(d->ps.get());
  if (feat && feat->cmn_struct && feat->cmn_struct->veclen > 0) {
    d->cmn = feat->cmn_struct;
    d->initialMean.resize(static_cast<size_t>(d->cmn->veclen));
    cmn_live_get(d->cmn, d->initialMean.data());
  }
  decoder_ = std::move(d);
}

LocalRecognizer::~LocalRecognizer() = default;

bool LocalRecognizer::Recognize(const int16_t* samples, size_t count, std::string* text) {
  bool stopped = false;
  return Recognize(samples, count, text, {}, &stopped);
}

bool LocalRecognizer::Recognize(const int16_t* samples, size_t count, std::string* text,
                                const std::function<bool()>& stopRequested, bool* stopped) {
  *stopped = false;
  text->clear();
  words_.clear();
  if (!ready()) return false;
  // A stopped call left its utterance open (see below); it is closed now,
  // its words unwanted.
  if (decoder_->utteranceOpen && ps_end_utt(decoder_->ps.get()) < 0) return false;
  decoder_->utteranceOpen = false;
  // Each request is a stream of its own: the noise level and cepstral mean
  // the decoder learnt from earlier requests are dropped.
  if (ps_start_stream(decoder_->ps.get()) < 0) return false;
  if (decoder_->cmn) cmn_live_set(decoder_->cmn, decoder_->initialMean.data());
  if (ps_start_utt(decoder_->ps.get()) < 0) return false;
  bool ok = DecodeStream(samples, count, text, stopRequested, stopped);
  if (*stopped) {
    // Closing an utterance runs the decoder's second pass over all of it,
    // up to a second for a long chunk: a stop leaves it open for the next
    // call to close, so it ends within one block.
    decoder_->utteranceOpen = true;
    text->clear();
    return false;
  }
  // Close the utterance so the decoder is clean for the next call.
  bool finished = FinishUtterance(text);
  return ok && finished;
}

bool LocalRecognizer::DecodeStream(const int16_t* samples, size_t count, std::string* text,
                                   const std::function<bool()>& stopRequested, bool* stopped) {
  ps_decoder_t* ps = decoder_->ps.get();
  bool inUtterance = false;
  for (size_t pos = 0; pos < count; pos += kBlock) {
    if (stopRequested && stopRequested()) {
      *stopped = true;
      return true;
    }
    size_t n = std::min(kBlock, count - pos);
    if (ps_process_raw(ps, samples + pos, n, FALSE, FALSE) < 0) return false;
    bool speech = ps_get_in_speech(ps) != 0;
    if (speech) inUtterance = true;
    if (speech || !inUtterance) continue;
    // A pause after speech ends the utterance; decode it and start anew.
    if (!FinishUtterance(text)) return false;
    if (ps_start_utt(ps) < 0) return false;
    inUtterance = false;
  }
  return true;
}

bool LocalRecognizer::FinishUtterance(std::string* text) {
  ps_decoder_t* ps = decoder_->ps.get();
  if (ps_end_utt(ps) < 0) return false;
  int32 score = 0;
  AppendWords(ps_get_hyp(ps, &score), text);
  KeepWordTimes();
  return true;
}

// Frames count from the stream's start, which each Recognize call begins.
void LocalRecognizer::KeepWordTimes() {
  ps_decoder_t* ps = decoder_->ps.get();
  const double frameRate = static_cast<double>(cmd_ln_int32_r(decoder_->config.get(), "-frate"));
  if (!(frameRate > 0)) return;
  logmath_t* lmath = ps_get_logmath(ps);
  for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
    const char* word = ps_seg_word(seg);
    // <s>, </s>, <sil> and the fillers [NOISE], [BREATH], ... are no words.
    if (!word || word[0] == '<' || word[0] == '[' || word[0] == '\0') continue;
    std::string text = word;
    const size_t alternative = text.find('(');  // "to(2)": the second pronunciation
    if (alternative != std::string::npos && alternative > 0) text.erase(alternative);
    int first = 0, last = 0;
    ps_seg_frames(seg, &first, &last);
    int32 acoustic = 0, language = 0, backoff = 0;
    const int32 posterior = ps_seg_prob(seg, &acoustic, &language, &backoff);
    RecognizedWord w;
    w.start = first / frameRate;
    w.end = (last + 1) / frameRate;
    w.text = text;
    w.probability = lmath ? std::clamp(logmath_exp(lmath, posterior), 0.0, 1.0) : -1;
    words_.push_back(std::move(w));
  }
}

}  // namespace vl
