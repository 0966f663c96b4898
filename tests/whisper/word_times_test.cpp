// Word times from the alignment heads: the warping and filtering steps on
// small matrices, words grouped from real tokens of the model's
// vocabulary, and whisper-tiny placing the words of espeak-ng speech with
// known pauses where they are heard.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <fstream>

#include <cmath>
#include <string>
#include <vector>

#include "engine/local/whisper/time_warp.h"
#include "engine/local/whisper/whisper_transcribe.h"
#include "engine/local/whisper/word_split.h"
#include "tests/common/test_support.h"
#include "tests/whisper/whisper_test_util.h"

namespace {

TEST(WordTimes, WarpFollowsTheCheapCellsAndTheFilterKeepsEdges) {
  // Three tokens over six frames: token 0 is heard in frames 0-1, token 1
  // in 2-4, token 2 in 5. The cost is low (negative) where a token is
  // heard, high elsewhere.
  std::vector<float> cost = {-1, -1, 1, 1, 1, 1,  //
                             1, 1, -1, -1, -1, 1,  //
                             1, 1, 1, 1, 1, -1};
  const vl::WarpPath path = vl::TimeWarp(cost, 3, 6);
  ASSERT_FALSE(path.row.empty());
  EXPECT_EQ(path.row.front(), 0);
  EXPECT_EQ(path.col.front(), 0);
  EXPECT_EQ(path.row.back(), 2);
  EXPECT_EQ(path.col.back(), 5);
  for (size_t i = 1; i < path.row.size(); ++i) {
    EXPECT_LE(path.row[i] - path.row[i - 1], 1);
    EXPECT_LE(path.col[i] - path.col[i - 1], 1);
    EXPECT_GE(path.row[i] - path.row[i - 1] + path.col[i] - path.col[i - 1], 1);
  }
  EXPECT_EQ(vl::FirstColumnOfRows(path, 3), (std::vector<int>{0, 2, 5}));

  struct Case {
    const char* name;
    std::vector<float> row;
    int width;
    std::vector<float> filtered;
  };
  const Case cases[] = {
      {"a spike is removed", {0, 0, 0, 9, 0, 0, 0}, 3, {0, 0, 0, 0, 0, 0, 0}},
      {"edges mirrored without repeating the edge", {5, 1, 2, 3, 4}, 3, {1, 2, 2, 3, 3}},
      {"width 7 over a step", {0, 0, 0, 0, 1, 1, 1, 1}, 7, {0, 0, 0, 0, 1, 1, 1, 1}},
      {"a row not longer than half the width is left alone", {3, 1, 2}, 7, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> x = c.row;
    vl::MedianFilterRows(x, 1, static_cast<int>(x.size()), c.width);
    EXPECT_EQ(x, c.filtered);
  }
}

TEST(WordTimes, WordsGroupedFromTheModelsTokens) {
  VL_REQUIRE_TINY_MODEL(model);
  EXPECT_FALSE(model->config().generation.alignmentHeads.empty());
  struct Case {
    const char* name;
    const char* text;
    bool bySpaces;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"punctuation joins its neighbour", " Hello, world! \"Quoted\" (yes).", true,
       {" Hello,", " world!", " \"Quoted\"", " (yes)."}},
      {"one word of several tokens", " Supercalifragilistic", true, {" Supercalifragilistic"}},
      {"Chinese by whole characters, the full stop joined", "我们去公园。", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> tokens = model->vocab().EncodeGreedy(c.text);
    const std::vector<vl::TokenWord> words = vl::SplitIntoWords(model->vocab(), tokens, c.bySpaces);
    std::string joined;
    size_t next = 0;
    for (const vl::TokenWord& w : words) {
      EXPECT_EQ(w.first, next) << w.text;  // the words cover the tokens in order
      EXPECT_GT(w.end, w.first) << w.text;
      EXPECT_EQ(model->vocab().Decode(std::vector<int>(tokens.begin() + static_cast<long>(w.first),
                                                       tokens.begin() + static_cast<long>(w.end))),
                w.text);
      next = w.end;
      joined += w.text;
    }
    EXPECT_EQ(next, tokens.size());
    EXPECT_EQ(joined, c.text);
    if (!c.words.empty()) {
      std::vector<std::string> texts;
      for (const vl::TokenWord& w : words) texts.push_back(w.text);
      EXPECT_EQ(texts, c.words);
    } else {
      ASSERT_FALSE(words.empty());
      EXPECT_NE(words.back().text, "。");
      EXPECT_EQ(words.back().text.substr(words.back().text.size() - 3), "。");
    }
  }
}

// Where the first sample louder than -34 dBFS lies.
size_t Onset(const std::vector<float>& x) {
  for (size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > 0.02f) return i;
  return x.size();
}

// The tiny model's folder again, its generation_config.json's
// "alignment_heads" replaced (null: the key left out).
std::string TinyWithHeads(const vltest::TempDir& dir, const Json::Value* heads) {
  for (const char* name : {"config.json", "preprocessor_config.json", "vocab.json", "added_tokens.json",
                           "model.safetensors"}) {
    if (symlink((std::string(VL_TINY_MODEL_DIR) + "/" + name).c_str(), dir.file(name).c_str()) != 0) return "";
  }
  Json::Value generation;
  std::string errors;
  std::ifstream in(std::string(VL_TINY_MODEL_DIR) + "/generation_config.json");
  if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &generation, &errors)) return "";
  generation.removeMember("alignment_heads");
  if (heads) generation["alignment_heads"] = *heads;
  std::ofstream(dir.file("generation_config.json")) << generation.toStyledString();
  return dir.path();
}

// Three espeak-ng phrases with 1.5 s pauses between them: the words come
// in order inside their segments, and the first word after each pause
// starts within 300 ms of where the phrase is heard, whichever heads the
// model lists (none, or ones it does not have: the upper layers serve).
TEST(WordTimes, WordsStartWhereTheyAreHeard) {
  VL_REQUIRE_TINY_MODEL(tiny);
  const char* const phrases[] = {"The morning river ran past the old garden.",
                                 "Seven children walked home before dinner.",
                                 "Nobody heard the quiet music at night."};
  // 1.0 s of silence, then each phrase followed by 1.5 s of silence.
  std::vector<float> audio(16000, 0.0f);
  std::vector<double> onsets, ends;
  for (const char* p : phrases) {
    const std::vector<float> speech = vltest::SynthesizeSpeech("en-us", p);
    ASSERT_FALSE(speech.empty()) << "espeak-ng could not speak: " << p;
    onsets.push_back(static_cast<double>(audio.size() + Onset(speech)) / 16000.0);
    audio.insert(audio.end(), speech.begin(), speech.end());
    ends.push_back(static_cast<double>(audio.size()) / 16000.0);
    audio.insert(audio.end(), 24000, 0.0f);
  }
  Json::Value outside(Json::arrayValue), pair(Json::arrayValue);
  pair.append(99);
  pair.append(0);
  outside.append(pair);
  struct Case {
    const char* name;
    const Json::Value* heads;
  };
  const Case cases[] = {{"the heads the model lists", nullptr}, {"no heads listed", nullptr}, {"heads it does not have", &outside}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempDir dir;
    std::shared_ptr<const vl::WhisperModel> model = tiny;
    if (&c != &cases[0]) {
      const std::string folder = TinyWithHeads(dir, c.heads);
      ASSERT_FALSE(folder.empty());
      vl::WhisperLoadResult loaded = vl::WhisperModel::Load(folder);
      ASSERT_TRUE(loaded.model) << loaded.reason;
      model = loaded.model;
    }
    vl::WhisperState state(model);
    vl::WhisperParams params;
    params.language = "en";
    params.wordTimes = true;
    params.threads = 2;
    const vl::WhisperTranscript t = state.Transcribe(audio.data(), audio.size(), params);
    ASSERT_TRUE(t.ok) << t.reason;
    std::vector<vl::WhisperWord> words;
    double previous = 0;
    for (const vl::WhisperSegment& s : t.segments) {
      SCOPED_TRACE(s.text);
      EXPECT_FALSE(s.words.empty());
      for (const vl::WhisperWord& w : s.words) {
        EXPECT_GE(w.t0, previous) << w.text;
        EXPECT_GE(w.t1, w.t0) << w.text;
        EXPECT_GE(w.t0, s.t0) << w.text;
        EXPECT_LE(w.t1, s.t1) << w.text;
        EXPECT_GE(w.probability, 0.0);
        EXPECT_LE(w.probability, 1.0);
        previous = w.t1;
        words.push_back(w);
      }
    }
    for (size_t k = 0; k < onsets.size(); ++k) {
      const double pause = k == 0 ? 0.0 : ends[k - 1] + 0.2;
      const vl::WhisperWord* first = nullptr;
      for (const vl::WhisperWord& w : words) {
        if (w.t1 > pause) {
          first = &w;
          break;
        }
      }
      ASSERT_NE(first, nullptr) << "no word after " << pause << " s in: " << t.text;
      EXPECT_NEAR(first->t0, onsets[k], 0.3) << "\"" << first->text << "\" for \"" << phrases[k] << "\" in: " << t.text;
    }
  }
}

}  // namespace
