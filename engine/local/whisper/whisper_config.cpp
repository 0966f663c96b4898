/*
 * Fills one WhisperConfig from three JSON files and refuses a model whose numbers do not fit
 * together. All three files are parsed before any field is read; then the network, front-end and
 * generation readers run in that order, and the first failure ends the load with its reason. Each
 * reader pulls its fields through a small helper that remembers the first bad one, so a run of
 * reads needs a single check afterwards. Checks that compare one file with another come last, when
 * every part is filled in. After a failure the output may be partly written.
 */
#include "engine/local/whisper/whisper_config.h"

#include <algorithm>

#include "engine/local/whisper/json_file.h"

namespace vl {

namespace {

// Typed access to one JSON object with a deferred error: the readers take all their fields first
// and test error() once. It holds the JSON by reference, so the parsed document has to outlive it.
class Fields {
 public:
  Fields(const Json::Value& v, std::string file) : v_(v), file_(std::move(file)) {}
  // An integer field; a missing or mistyped one is recorded as the error.
  int Int(const char* name, int fallback = -1, bool required = true) {
    const Json::Value& f = v_[name];
    if (f.isInt()) return f.asInt();
    // Only the first bad field is kept: if d_model and vocab_size are both missing, the reason
    // names d_model.
    if (required && error_.empty()) error_ = file_ + ": field \"" + name + "\" is missing or not a number";
    return fallback;
  }
  // A list is optional: a missing or mistyped one gives an empty vector and no error, and entries
  // that are not integers are dropped.
  std::vector<int> IntList(const char* name) {
    std::vector<int> out;
    const Json::Value& f = v_[name];
    if (!f.isArray()) return out;
    for (const Json::Value& x : f) {
      if (x.isInt()) out.push_back(x.asInt());
    }
    return out;
  }
  const std::string& error() const { return error_; }

 private:
  const Json::Value& v_;
  std::string file_;
  std::string error_;
};

bool ReadNet(const Json::Value& v, const std::string& file, WhisperNetConfig* n, std::string* reason) {
  Fields f(v, file);
  n->dModel = f.Int("d_model");
  n->encoderLayers = f.Int("encoder_layers");
  n->encoderHeads = f.Int("encoder_attention_heads");
  n->encoderFfn = f.Int("encoder_ffn_dim");
  n->decoderLayers = f.Int("decoder_layers");
  n->decoderHeads = f.Int("decoder_attention_heads");
  n->decoderFfn = f.Int("decoder_ffn_dim");
  n->melBins = f.Int("num_mel_bins");
  n->sourcePositions = f.Int("max_source_positions");
  n->targetPositions = f.Int("max_target_positions");
  n->vocabSize = f.Int("vocab_size");
  // Optional, so it goes around Int: missing or not a boolean counts as false.
  n->scaleEmbedding = v["scale_embedding"].isBool() && v["scale_embedding"].asBool();
  if (!f.error().empty()) {
    *reason = f.error();
    return false;
  }
  // A missing model_type reads as an empty string and is refused here too.
  if (v["model_type"].asString() != "whisper") {
    *reason = file + " does not describe a Whisper model";
    return false;
  }
  // A missing activation passes as gelu; only a different name is refused.
  if (v["activation_function"].isString() && v["activation_function"].asString() != "gelu") {
    *reason = file + ": activation " + v["activation_function"].asString() + " is not supported";
    return false;
  }
  // The head counts are tested for zero before they divide, and the && chain stops there. Each
  // head takes an equal slice of dModel: 512 with 8 heads gives 64 each, while 512 with 6 leaves a
  // remainder of 2 and is refused.
  bool sane = n->dModel > 0 && n->encoderHeads > 0 && n->decoderHeads > 0 &&
              n->dModel % n->encoderHeads == 0 && n->dModel % n->decoderHeads == 0 &&
              n->encoderLayers > 0 && n->decoderLayers > 0 && n->encoderFfn > 0 && n->decoderFfn > 0 &&
              n->melBins > 0 && n->sourcePositions > 0 && n->targetPositions > 0 && n->vocabSize > 0;
  if (!sane) {
    *reason = file + ": the network's sizes are inconsistent";
    return false;
  }
  return true;
}

bool ReadFeatures(const Json::Value& v, const std::string& file, WhisperFeatureConfig* c,
                  std::string* reason) {
  Fields f(v, file);
  c->featureSize = f.Int("feature_size");
  c->nFft = f.Int("n_fft");
  c->hopLength = f.Int("hop_length");
  c->samplingRate = f.Int("sampling_rate");
  c->nSamples = f.Int("n_samples");
  c->maxFrames = f.Int("nb_max_frames");
  // Optional as well; silence is padded with 0 when the file gives no number.
  c->paddingValue = v["padding_value"].isNumeric() ? v["padding_value"].asDouble() : 0.0;
  if (!f.error().empty()) {
    *reason = f.error();
    return false;
  }
  if (c->samplingRate != 16000) {
    *reason = file + ": sampling rate " + std::to_string(c->samplingRate) + " is not supported";
    return false;
  }
  // hopLength is checked before it divides. The window has to agree with itself: 480000 samples at
  // a hop of 160 must state 3000 frames.
  if (c->nFft < 2 || c->hopLength <= 0 || c->featureSize <= 0 ||
      c->maxFrames != c->nSamples / c->hopLength) {
    *reason = file + ": the front end's sizes are inconsistent";
    return false;
  }
  return true;
}

// "alignment_heads": [[layer, head], ...]; malformed pairs are passed over.
std::vector<std::pair<int, int>> AlignmentHeadsOf(const Json::Value& list) {
  std::vector<std::pair<int, int>> heads;
  if (!list.isArray()) return heads;
  for (const Json::Value& pair : list) {
    if (pair.isArray() && pair.size() == 2 && pair[0].isInt() && pair[1].isInt())
      heads.emplace_back(pair[0].asInt(), pair[1].asInt());
  }
  return heads;
}

bool ReadGeneration(const Json::Value& v, const std::string& file, WhisperGenerationConfig* g,
                    std::string* reason) {
  Fields f(v, file);
  g->startToken = f.Int("decoder_start_token_id");
  g->eotToken = f.Int("eos_token_id");
  g->noTimestampsToken = f.Int("no_timestamps_token_id");
  // The fields read with false are optional and take the fallback given here without recording an
  // error.
  g->maxInitialTimestampIndex = f.Int("max_initial_timestamp_index", 50, false);
  g->maxLength = f.Int("max_length", 448, false);
  g->suppressTokens = f.IntList("suppress_tokens");
  g->beginSuppressTokens = f.IntList("begin_suppress_tokens");
  g->previousToken = f.Int("prev_sot_token_id", -1, false);
  if (!f.error().empty()) {
    *reason = f.error();
    return false;
  }
  // Timestamp tokens follow directly after this one: with noTimestampsToken 50363, the first
  // timestamp is 50364. It must come after the error check, as a missing field would give -1 + 1 =
  // 0, a number that looks valid.
  g->timestampBegin = g->noTimestampsToken + 1;
  const Json::Value& langs = v["lang_to_id"];
  if (langs.isObject()) {
    for (const std::string& name : langs.getMemberNames()) {
      // "<|zh|>" -> "zh"
      if (name.size() < 5 || !langs[name].isInt()) continue;
      // Two characters go from each end: "<|zh|>" has 6, so substr(2, 2) leaves "zh". The length
      // test above leaves at least one character for the code.
      g->languages[name.substr(2, name.size() - 4)] = langs[name].asInt();
    }
  }
  g->alignmentHeads = AlignmentHeadsOf(v["alignment_heads"]);
  const Json::Value& tasks = v["task_to_id"];
  // Without a "transcribe" entry the token keeps the value it had, -1 in a fresh config.
  if (tasks.isObject() && tasks["transcribe"].isInt()) g->transcribeToken = tasks["transcribe"].asInt();
  return true;
}

}  // namespace

bool LoadWhisperConfig(const std::string& folder, WhisperConfig* out, std::string* reason) {
  Json::Value net, pre, gen;
  std::string netFile = folder + "/config.json", preFile = folder + "/preprocessor_config.json",
              genFile = folder + "/generation_config.json";
  if (!ReadJsonFile(netFile, &net, reason) || !ReadJsonFile(preFile, &pre, reason) ||
      !ReadJsonFile(genFile, &gen, reason))
    return false;
  if (!ReadNet(net, netFile, &out->net, reason) || !ReadFeatures(pre, preFile, &out->features, reason) ||
      !ReadGeneration(gen, genFile, &out->generation, reason))
    return false;
  const WhisperNetConfig& n = out->net;
  const WhisperFeatureConfig& fe = out->features;
  WhisperGenerationConfig& g = out->generation;
  // The second convolution has stride 2 and rounds up, so 3000 frames give 3001 / 2 = 1500
  // positions. The encoder sizes its output by sourcePositions, and its input by the mel data, so
  // the two must agree.
  if (fe.featureSize != n.melBins || (fe.maxFrames + 1) / 2 != n.sourcePositions) {
    *reason = "the front end's settings do not fit the network in " + folder;
    return false;
  }
  auto inVocab = [&](int t) { return t >= 0 && t < n.vocabSize; };
  // timestampBegin is derived, so it is checked as well: a noTimestampsToken at the very end of
  // the vocabulary would leave no timestamps. maxLength may not exceed the decoder's context,
  // which is also the length of its caches.
  if (!inVocab(g.startToken) || !inVocab(g.eotToken) || !inVocab(g.noTimestampsToken) ||
      !inVocab(g.timestampBegin) || g.maxLength <= 4 || g.maxLength > n.targetPositions) {
    *reason = genFile + ": token numbers do not fit the vocabulary";
    return false;
  }
  // Heads the decoder does not have are passed over: they only place words
  // in time (the upper layers serve when none is left), and the model still
  // reads speech as well as ever.
  std::vector<std::pair<int, int>>& heads = g.alignmentHeads;
  // The list is a reference into *out, so this edits the result itself; the remaining pairs keep
  // their order. With 6 decoder layers, a pair naming layer 6 goes and one naming layer 5 stays.
  heads.erase(std::remove_if(heads.begin(), heads.end(),
                             [&n](const std::pair<int, int>& h) {
                               return h.first < 0 || h.first >= n.decoderLayers || h.second < 0 ||
                                      h.second >= n.decoderHeads;
                             }),
              heads.end());
  return true;
}

}  // namespace vl
