// The special tokens come from the model's own tokenizer files. A later
// tokenizer adds <|yue|> after the other languages, which moves every task,
// control and timestamp token up by one and renames <|nocaptions|> to
// <|nospeech|>; a model folder written that way (the test model's weights
// with a rewritten tokenizer) must be driven with the moved ids, and one
// whose generation_config.json still holds the old ids is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <limits>

#include <json/value.h>
#include <json/writer.h>

#include "engine/local/whisper/json_file.h"
#include "engine/local/whisper/timestamp_rules.h"
#include "engine/local/whisper/whisper_model.h"
#include "tests/common/test_support.h"
#include "tests/whisper/whisper_test_util.h"

namespace {

std::string Write(const Json::Value& v) {
  Json::StreamWriterBuilder b;
  return Json::writeString(b, v);
}

Json::Value Read(const std::string& path) {
  Json::Value v;
  std::string why;
  EXPECT_TRUE(vl::ReadJsonFile(path, &v, &why)) << why;
  return v;
}

// The test model's added tokens with <|yue|> inserted after the last
// language: everything from <|translate|> on moves up by one, the last
// timestamp falls off the end (the vocabulary keeps its size), and the
// no-speech token takes its later name.
Json::Value ShiftedTokens(const Json::Value& added, int* yue) {
  const int translate = added["<|translate|>"].asInt();
  const int last = added["<|30.00|>"].asInt();
  Json::Value out(Json::objectValue);
  for (const std::string& name : added.getMemberNames()) {
    int id = added[name].asInt();
    if (id == last) continue;
    if (id >= translate) ++id;
    out[name == "<|nocaptions|>" ? "<|nospeech|>" : name] = id;
  }
  out["<|yue|>"] = translate;
  *yue = translate;
  return out;
}

// generation_config.json renumbered to fit the shifted tokenizer.
Json::Value ShiftedGeneration(Json::Value g, int yue) {
  auto shift = [yue](Json::Value& v) {
    if (v.isInt() && v.asInt() >= yue) v = v.asInt() + 1;
  };
  shift(g["no_timestamps_token_id"]);
  shift(g["prev_sot_token_id"]);
  for (const std::string& t : g["task_to_id"].getMemberNames()) shift(g["task_to_id"][t]);
  g["lang_to_id"]["<|yue|>"] = yue;
  return g;
}

class SpecialTokens : public ::testing::Test {
 protected:
  void SetUp() override {
    VL_REQUIRE_TINY_MODEL(model);
    tiny_ = model->folder();
    for (const char* f : {"config.json", "preprocessor_config.json", "vocab.json", "model.safetensors"}) {
      ASSERT_EQ(symlink((tiny_ + "/" + f).c_str(), dir_.file(f).c_str()), 0) << f;
    }
    added_ = Read(tiny_ + "/added_tokens.json");
    generation_ = Read(tiny_ + "/generation_config.json");
  }
  vl::WhisperLoadResult LoadWith(const Json::Value& added, const Json::Value& generation) {
    vltest::WriteFile(dir_.file("added_tokens.json"), Write(added));
    vltest::WriteFile(dir_.file("generation_config.json"), Write(generation));
    return vl::WhisperModel::Load(dir_.path());
  }
  std::string tiny_;
  vltest::TempDir dir_;
  Json::Value added_, generation_;
};

TEST_F(SpecialTokens, IdsFollowTheTokenizer) {
  int yue = 0;
  const Json::Value shifted = ShiftedTokens(added_, &yue);
  Json::Value bare = ShiftedGeneration(generation_, yue);
  bare.removeMember("lang_to_id");
  bare.removeMember("task_to_id");
  bare.removeMember("prev_sot_token_id");
  struct Case {
    const char* what;
    Json::Value added, generation;
    int languages, transcribe, previous, noSpeech, noTimestamps, firstTimestamp;
  } cases[] = {
      {"the test model as shipped", added_, generation_, 99, yue + 1, yue + 3, yue + 4, yue + 5, yue + 6},
      {"an extra language before the tasks", shifted, ShiftedGeneration(generation_, yue), 100, yue + 2,
       yue + 4, yue + 5, yue + 6, yue + 7},
      {"the same without task and language tables", shifted, bare, 100, yue + 2, yue + 4, yue + 5, yue + 6,
       yue + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vl::WhisperLoadResult r = LoadWith(c.added, c.generation);
    ASSERT_TRUE(r.model) << r.reason;
    const vl::WhisperGenerationConfig& g = r.model->config().generation;
    EXPECT_EQ(g.languages.size(), static_cast<size_t>(c.languages));
    EXPECT_EQ(g.transcribeToken, c.transcribe);
    EXPECT_EQ(g.previousToken, c.previous);
    EXPECT_EQ(g.noSpeechToken, c.noSpeech);
    EXPECT_EQ(g.noTimestampsToken, c.noTimestamps);
    EXPECT_EQ(g.timestampBegin, c.firstTimestamp);
    EXPECT_EQ(r.model->LanguageToken("zh"), added_["<|zh|>"].asInt()) << "languages before the new one stay";
    EXPECT_EQ(r.model->LanguageToken("yue"), c.languages == 100 ? yue : -1);

    // The decoding rules take the same ids: the first step of a timed
    // window may only open with one of the first timestamps, and
    // <|notimestamps|> is never chosen.
    const int vocab = r.model->config().net.vocabSize;
    std::vector<float> logits(static_cast<size_t>(vocab), 0.0f);
    vl::ApplyDecodingRules(g, true, {}, logits.data(), vocab);
    std::vector<int> allowed;
    for (int i = 0; i < vocab; ++i) {
      if (logits[i] != -std::numeric_limits<float>::infinity()) allowed.push_back(i);
    }
    ASSERT_EQ(allowed.size(), static_cast<size_t>(g.maxInitialTimestampIndex + 1));
    EXPECT_EQ(allowed.front(), c.firstTimestamp);
  }
}

TEST_F(SpecialTokens, GenerationConfigOutOfStepWithTheTokenizerIsRefused) {
  int yue = 0;
  const Json::Value shifted = ShiftedTokens(added_, &yue);
  Json::Value movedLanguage = ShiftedGeneration(generation_, yue);
  movedLanguage["lang_to_id"]["<|yue|>"] = yue + 1;
  struct Case {
    const char* what;
    Json::Value generation;
    const char* named;
  } cases[] = {
      {"the old ids beside the new tokenizer", generation_, "<|notimestamps|>"},
      {"a language at another id", movedLanguage, "<|yue|>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vl::WhisperLoadResult r = LoadWith(shifted, c.generation);
    EXPECT_FALSE(r.model);
    EXPECT_NE(r.reason.find(c.named), std::string::npos) << r.reason;
    EXPECT_NE(r.reason.find("tokenizer"), std::string::npos) << r.reason;
  }
}

// The suppressed tokens and the alignment heads are the generation
// config's; config.json may carry older lists of its own, which count
// for nothing.
TEST_F(SpecialTokens, SuppressListsAndAlignmentHeadsComeFromTheGenerationConfig) {
  Json::Value net = Read(tiny_ + "/config.json");
  net["suppress_tokens"] = Json::Value(Json::arrayValue);
  net["suppress_tokens"].append(7);
  net["begin_suppress_tokens"] = Json::Value(Json::arrayValue);
  net["begin_suppress_tokens"].append(8);
  ASSERT_EQ(unlink(dir_.file("config.json").c_str()), 0);
  vltest::WriteFile(dir_.file("config.json"), Write(net));
  Json::Value gen = generation_;
  gen["suppress_tokens"] = Json::Value(Json::arrayValue);
  for (int t : {1, 2, 50362}) gen["suppress_tokens"].append(t);
  gen["begin_suppress_tokens"] = Json::Value(Json::arrayValue);
  gen["begin_suppress_tokens"].append(220);
  gen["alignment_heads"] = Json::Value(Json::arrayValue);
  for (auto [layer, head] : {std::pair{2, 2}, std::pair{3, 5}}) {
    Json::Value pair(Json::arrayValue);
    pair.append(layer);
    pair.append(head);
    gen["alignment_heads"].append(pair);
  }
  vl::WhisperLoadResult r = LoadWith(added_, gen);
  ASSERT_TRUE(r.model) << r.reason;
  const vl::WhisperGenerationConfig& g = r.model->config().generation;
  EXPECT_EQ(g.suppressTokens, (std::vector<int>{1, 2, 50362}));
  EXPECT_EQ(g.beginSuppressTokens, (std::vector<int>{220}));
  EXPECT_EQ(g.alignmentHeads, (std::vector<std::pair<int, int>>{{2, 2}, {3, 5}}));

  const int vocab = r.model->config().net.vocabSize;
  std::vector<float> logits(static_cast<size_t>(vocab), 0.0f);
  vl::ApplyDecodingRules(g, false, {}, logits.data(), vocab);
  for (int t : {1, 2, 50362, 220}) EXPECT_TRUE(std::isinf(logits[t])) << t;
  for (int t : {7, 8}) EXPECT_EQ(logits[t], 0.0f) << t;

  Json::Value pair(Json::arrayValue);
  // A head the decoder does not have is passed over; the model still loads.
  pair.append(4);  // the test model has four decoder layers: 0..3
  pair.append(0);
  gen["alignment_heads"].append(pair);
  r = LoadWith(added_, gen);
  ASSERT_TRUE(r.model) << r.reason;
  EXPECT_EQ(r.model->config().generation.alignmentHeads, (std::vector<std::pair<int, int>>{{2, 2}, {3, 5}}));
}

}  // namespace
