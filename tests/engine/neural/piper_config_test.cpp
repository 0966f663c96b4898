// A voice's settings file: what the runtime is handed from it, and the
// settings files it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/local/espeak_engine.h"
#include "engine/local/neural/piper_voice_config.h"
#include "tests/common/test_support.h"

namespace vl {
namespace {

// Writes small settings files into a temp folder, reads them with ReadPiperVoiceConfig and checks
// the resulting fields, or the reason for a refusal. A config that was read is then turned into
// the two things the runtime takes, the token table and the metadata bytes. A last test covers the
// phonemes themselves, which the espeak-ng engine has to deliver clause by clause with punctuation
// and in IPA, to match the characters such a table lists.
constexpr char kGood[] = R"({"audio": {"sample_rate": 22050}, "espeak": {"voice": "en-us"},
  "language": {"name_english": "English"},
  "inference": {"noise_scale": 0.5, "length_scale": 1.1, "noise_w": 0.7},
  "phoneme_id_map": {"_": [0], "^": [1], "$": [2], " ": [3], "\u0259": [59]}})";

TEST(PiperVoiceConfig, SettingsFileGivesTokensAndScales) {
  vltest::TempDir dir;
  vltest::WriteFile(dir.file("v.onnx.json"), kGood);
  PiperVoiceConfig c;
  std::string why;
  ASSERT_TRUE(ReadPiperVoiceConfig(dir.file("v.onnx.json"), &c, &why)) << why;
  EXPECT_EQ(c.sampleRate, 22050);
  EXPECT_EQ(c.espeakVoice, "en-us");
  // Compared as floats with a small tolerance, since decimals such as 0.7 and 1.1 have no exact
  // binary form.
  EXPECT_FLOAT_EQ(c.noiseScale, 0.5f);
  EXPECT_FLOAT_EQ(c.noiseW, 0.7f);
  EXPECT_FLOAT_EQ(c.lengthScale, 1.1f);
  // The blank is a token of its own; the schwa is written in UTF-8.
  EXPECT_EQ(PiperTokensText(c), "  3\n$ 2\n^ 1\n_ 0\n\xC9\x99 59\n");
  const std::string meta = PiperMetadataBytes(c);
  EXPECT_NE(meta.find("sample_rate"), std::string::npos);
  // The rate is stored as decimal text, so a plain search finds its digits among the bytes.
  EXPECT_NE(meta.find("22050"), std::string::npos);
  // A protobuf tag is the field number times 8 plus the wire type: 14 * 8 + 2 = 114, which is
  // 0x72.
  EXPECT_EQ(meta[0], '\x72');  // field 14, length-delimited
}

TEST(PiperVoiceConfig, UnusableSettingsAreRefusedWithTheReason) {
  // "[1, 2]" parses, but its top level is no object, so it gets the same reason as broken JSON. A
  // key of two characters, an empty id list and an id that is no number share one reason too.
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {"not json", "is not valid JSON"},
      {"[1, 2]", "is not valid JSON"},
      {R"({"phoneme_id_map": {"a": [1]}})", "gives no usable sample rate"},
      {R"({"audio": {"sample_rate": 10}, "phoneme_id_map": {"a": [1]}})", "gives no usable sample rate"},
      {R"({"audio": {"sample_rate": 22050}})", "has no phoneme table"},
      {R"({"audio": {"sample_rate": 22050}, "phoneme_id_map": {}})", "has no phoneme table"},
      {R"({"audio": {"sample_rate": 22050}, "phoneme_id_map": {"ab": [1]}})", "\"ab\" is not one character"},
      {R"({"audio": {"sample_rate": 22050}, "phoneme_id_map": {"a": []}})", "\"a\" is not one character"},
      {R"({"audio": {"sample_rate": 22050}, "phoneme_id_map": {"a": ["x"]}})", "\"a\" is not one character"},
  };
  vltest::TempDir dir;
  for (const Case& c : cases) {
    vltest::WriteFile(dir.file("v.onnx.json"), c.json);
    // A fresh config and reason for each row, so nothing left by the row before can satisfy a
    // check.
    PiperVoiceConfig config;
    std::string why;
    EXPECT_FALSE(ReadPiperVoiceConfig(dir.file("v.onnx.json"), &config, &why)) << c.json;
    // Only a part of the message is matched.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.json << " -> " << why;
  }
  PiperVoiceConfig config;
  std::string why;
  EXPECT_FALSE(ReadPiperVoiceConfig(dir.file("absent.onnx.json"), &config, &why));
  EXPECT_EQ(why, "cannot open " + dir.file("absent.onnx.json"));
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

TEST(EspeakPhonemes, ClausesKeepTheirClosingMarks) {
  // The voices were trained on phonemes with the clause's punctuation; the
  // engine's phonemizer drops it and must put it back.
  std::vector<std::string> clauses;
  // Four marks and an unmarked tail make five clauses; the double space and the line break must
  // not add empty ones.
  ASSERT_TRUE(EspeakEngine::Instance().Phonemize("Hello, world. Is it you?  Yes!\nNo mark here", "en", &clauses));
  // Fatal on a wrong count, because the checks below index all five clauses.
  ASSERT_EQ(clauses.size(), 5u);
  EXPECT_EQ(clauses[0].back(), ',');
  EXPECT_EQ(clauses[1].back(), '.');
  EXPECT_EQ(clauses[2].back(), '?');
  EXPECT_EQ(clauses[3].back(), '!');
  // The last clause has no mark in the text, so none may be made up for it.
  EXPECT_NE(clauses[4].back(), '.');
  EXPECT_NE(clauses[0].find("\xC9\x99"), std::string::npos) << clauses[0];  // IPA schwa, not espeak's ASCII
  std::vector<std::string> none;
  // An unknown voice name has to fail rather than fall back to another voice's phonemes.
  EXPECT_FALSE(EspeakEngine::Instance().Phonemize("text", "no-such-voice", &none));
}

}  // namespace
}  // namespace vl
