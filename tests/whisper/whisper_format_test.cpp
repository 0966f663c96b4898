// The model files' readers: safetensors (every range checked against the
// file, fp16/bf16 converted), the model folder's completeness, the mel
// filters against the ones the model ships, byte-level token decoding,
// and the decoding rules for timestamps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/local/whisper/bpe_vocab.h"
#include "engine/local/whisper/json_file.h"
#include "engine/local/whisper/mel_filters.h"
#include "engine/local/whisper/safetensors_file.h"
#include "engine/local/whisper/timestamp_rules.h"
#include "engine/local/whisper/whisper_model.h"
#include "engine/local/whisper/whisper_transcribe.h"
#include "tests/common/test_support.h"
#include "tests/whisper/whisper_test_util.h"

namespace {

// Writes the low byte first, whatever the host's byte order, as the length field of a safetensors
// file needs: 1000 is 0x3e8, so it becomes e8 03 and six zero bytes.
std::string Le64(uint64_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

// Puts a file together as length, JSON header, data. The data_offsets in a header count from the
// first byte of the data, not of the file, so the cases can change a header without redoing their
// offsets. Nothing is checked here, which lets the same helper build broken files.
std::string Safetensors(const std::string& header, const std::string& data) {
  return Le64(header.size()) + header + data;
}

// Copies the floats as they lie in memory, so the bytes match the file's little-endian order on a
// little-endian host.
std::string Floats(std::initializer_list<float> v) {
  std::string s;
  for (float f : v) s.append(reinterpret_cast<const char*>(&f), 4);
  return s;
}

TEST(Safetensors, ReadsFp32Fp16AndBf16AsFloat) {
  vltest::TempDir dir;
  std::string path = dir.file("m.safetensors");
  // The ranges follow from the types: four fp32 values take 16 bytes, three fp16 values 6 (16 to
  // 22) and two bf16 values 4 (22 to 26). The __metadata__ entry describes the file and is no
  // tensor, which is why three tensors are expected below, not four.
  std::string header =
      R"({"__metadata__":{"format":"pt"},"a":{"dtype":"F32","shape":[2,2],"data_offsets":[0,16]},)"
      R"("h":{"dtype":"F16","shape":[3],"data_offsets":[16,22]},)"
      R"("b":{"dtype":"BF16","shape":[2],"data_offsets":[22,26]}})";
  // The explicit lengths 6 and 4 matter: without them the string would end at the first zero byte.
  // Read low byte first, the fp16 values are 3c00, c000 and 0001, that is 1, -2 and 2^-24; the
  // bf16 values are 3f80 and c120, the upper halves of the fp32 values 1 and -10.
  std::string data = Floats({1.0f, -2.5f, 3.0f, 4.0f}) + std::string("\x00\x3c\x00\xc0\x01\x00", 6) +
                     std::string("\x80\x3f\x20\xc1", 4);
  vltest::WriteFile(path, Safetensors(header, data));
  std::string why;
  auto f = vl::SafetensorsFile::Open(path, &why);
  ASSERT_TRUE(f) << why;
  EXPECT_EQ(f->tensors().size(), 3u);
  vl::FloatTensor a, h, b;
  ASSERT_TRUE(f->ReadFloat("a", {2, 2}, &a, &why)) << why;
  EXPECT_EQ(a.data[1], -2.5f);
  EXPECT_EQ(a.data[3], 4.0f);
  ASSERT_TRUE(f->ReadFloat("h", {3}, &h, &why)) << why;
  EXPECT_EQ(h.data[0], 1.0f);
  EXPECT_EQ(h.data[1], -2.0f);
  EXPECT_FLOAT_EQ(h.data[2], 5.9604645e-8f);  // smallest subnormal
  ASSERT_TRUE(f->ReadFloat("b", {2}, &b, &why)) << why;
  EXPECT_EQ(b.data[0], 1.0f);
  EXPECT_EQ(b.data[1], -10.0f);

  // Four elements either way, yet refused: the caller's shape has to match dimension by dimension,
  // not just in its element count.
  EXPECT_FALSE(f->ReadFloat("a", {4}, &a, &why));
  EXPECT_NE(why.find("shape 2x2, expected 4"), std::string::npos) << why;
  EXPECT_FALSE(f->ReadFloat("missing", {1}, &a, &why));
  EXPECT_NE(why.find("no tensor missing"), std::string::npos) << why;
}

// fp32 tensors that do not start on a 4-byte boundary are copied out of the
// mapping; an empty one among them has nothing to copy (found by fuzzing).
TEST(Safetensors, MisalignedAndEmptyFp32Tensors) {
  vltest::TempDir dir;
  const std::string path = dir.file("m.safetensors");
  // The filler byte "x" sits at offset 0, so "m" takes bytes 1 to 9. "e" has shape [0], needs no
  // bytes, and its range starts and ends at 1.
  const std::string header =
      R"({"m":{"dtype":"F32","shape":[2],"data_offsets":[1,9]},)"
      R"("e":{"dtype":"F32","shape":[0],"data_offsets":[1,1]}})";
  vltest::WriteFile(path, Safetensors(header, "x" + Floats({1.5f, -3.0f})));
  std::string why;
  auto f = vl::SafetensorsFile::Open(path, &why);
  ASSERT_TRUE(f) << why;
  vl::FloatTensor m, e;
  ASSERT_TRUE(f->ReadFloat("m", {2}, &m, &why)) << why;
  EXPECT_EQ(m.data[0], 1.5f);
  EXPECT_EQ(m.data[1], -3.0f);
  ASSERT_TRUE(f->ReadFloat("e", {0}, &e, &why)) << why;
  EXPECT_EQ(e.size(), 0);
}

// The cases sit at the edges of the format: 7bff is the largest finite value, 0400 the smallest
// normal one (2^-14), and 03ff the largest subnormal, 1023 * 2^-24. Infinity is compared like a
// number, while NaN needs its own check because it equals nothing, itself included.
TEST(Safetensors, HalfPrecisionSpecialValues) {
  struct Case {
    uint16_t bits;
    float value;
  } cases[] = {{0x0000, 0.0f},     {0x8000, -0.0f},    {0x3c00, 1.0f},      {0x3800, 0.5f},
               {0x7bff, 65504.0f}, {0x0400, 6.1035156e-5f}, {0x03ff, 6.0975552e-5f},
               {0x7c00, std::numeric_limits<float>::infinity()}};
  for (const Case& c : cases) EXPECT_EQ(vl::HalfToFloat(c.bits), c.value) << std::hex << c.bits;
  EXPECT_TRUE(std::isnan(vl::HalfToFloat(0x7e00)));
  // The loop cannot tell -0 from +0, since the two compare equal; only the sign bit shows that
  // 8000 kept its sign.
  EXPECT_TRUE(std::signbit(vl::HalfToFloat(0x8000)));
}

TEST(Safetensors, RefusesMalformedFilesWithReasons) {
  // Valid only with 8 bytes of data behind it; the "cut data" case pairs it with 4, so the header
  // is fine and the range is what fails.
  const std::string good = R"({"t":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})";
  // Several cases aim at arithmetic that could wrap. A header length of 2^64-1 becomes 7 once the
  // 8 length bytes are added in 64 bits, and a shape of 2^32 by 2^32 has 2^64 elements, which
  // wraps to 0. The reversed range has shape [0], so its element count alone gives no ground for
  // refusal. Each case names the words its reason must contain, so a refusal on other grounds
  // fails the test.
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "too short"},
      {"short", "abc", "too short"},
      {"header past end", Le64(1000) + "{}", "header length runs past"},
      {"huge header", Le64(~0ull) + "{}", "header length runs past"},
      {"not json", Safetensors("{nope", ""), "not valid JSON"},
      {"json array", Safetensors("[1,2]", ""), "not valid JSON"},
      {"cut data", Safetensors(good, std::string(4, '\0')), "outside the file"},
      {"size vs shape", Safetensors(R"({"t":{"dtype":"F32","shape":[3],"data_offsets":[0,8]}})", std::string(8, '\0')),
       "does not match its shape"},
      {"reversed range", Safetensors(R"({"t":{"dtype":"F32","shape":[0],"data_offsets":[8,0]}})", std::string(8, '\0')),
       "outside the file"},
      {"negative dim", Safetensors(R"({"t":{"dtype":"F32","shape":[-2],"data_offsets":[0,8]}})", std::string(8, '\0')),
       "bad shape"},
      {"unknown type", Safetensors(R"({"t":{"dtype":"I64","shape":[1],"data_offsets":[0,8]}})", std::string(8, '\0')),
       "unsupported type I64"},
      {"offsets missing", Safetensors(R"({"t":{"dtype":"F32","shape":[2]}})", std::string(8, '\0')),
       "malformed entry"},
      {"overflowing shape",
       Safetensors(R"({"t":{"dtype":"F32","shape":[4294967296,4294967296],"data_offsets":[0,8]}})",
                   std::string(8, '\0')),
       "too large"},
  };
  vltest::TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir.file("bad.safetensors");
    vltest::WriteFile(path, c.bytes);
    // Declared inside the loop so that a reason left by an earlier case cannot satisfy this one.
    std::string why;
    EXPECT_FALSE(vl::SafetensorsFile::Open(path, &why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
  std::string why;
  EXPECT_FALSE(vl::SafetensorsFile::Open(dir.file("absent"), &why));
  EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
  // On Linux a directory can be opened for reading, so it gets past the "cannot open" check and
  // needs a refusal of its own.
  EXPECT_FALSE(vl::SafetensorsFile::Open(dir.path(), &why));
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

// A model folder linking the real model's files, minus or with a changed one.
class ModelFolder {
 public:
  // Links each file except `skip`. A test that wants changed contents must skip that file first
  // and then write its own: writing through a link would overwrite the real model's file. The
  // checks here are EXPECT because ASSERT returns from the function, which a constructor does not
  // allow.
  ModelFolder(const std::string& from, const std::string& skip) {
    for (const char* f : {"config.json", "preprocessor_config.json", "generation_config.json", "vocab.json",
                          "added_tokens.json", "model.safetensors"}) {
      if (skip == f) continue;
      EXPECT_EQ(symlink((from + "/" + f).c_str(), dir_.file(f).c_str()), 0);
    }
  }
  std::string path() const { return dir_.path(); }
  std::string file(const char* f) const { return dir_.file(f); }

 private:
  vltest::TempDir dir_;
};

// Goes from the outside in: no folder at all, a folder lacking one file, then complete folders in
// which one file has bad contents. Load reports each through an empty `model` and a `reason`, and
// the reason is matched by its words because it should tell the user what is wrong.
TEST(WhisperModelLoad, MissingPartialOrCorruptModelGivesReason) {
  VL_REQUIRE_TINY_MODEL(model);
  const std::string tiny = model->folder();
  vl::WhisperLoadResult r = vl::WhisperModel::Load("/nonexistent/whisper-tiny");
  EXPECT_FALSE(r.model);
  EXPECT_NE(r.reason.find("no model is installed at /nonexistent/whisper-tiny"), std::string::npos) << r.reason;

  for (const char* f : {"config.json", "vocab.json", "model.safetensors", "generation_config.json"}) {
    ModelFolder m(tiny, f);
    r = vl::WhisperModel::Load(m.path());
    EXPECT_FALSE(r.model) << f;
    EXPECT_NE(r.reason.find(std::string("incomplete: ") + f + " is missing"), std::string::npos) << r.reason;
  }
  {
    // A download cut short.
    ModelFolder m(tiny, "model.safetensors");
    // Keeps the first 1 MiB. The header length and the tensor ranges in it were written for the
    // whole file, so they now point past the end.
    std::string head = vltest::ReadFile(tiny + "/model.safetensors").substr(0, 1 << 20);
    vltest::WriteFile(m.file("model.safetensors"), head);
    r = vl::WhisperModel::Load(m.path());
    EXPECT_FALSE(r.model);
    EXPECT_NE(r.reason.find("incomplete or corrupt"), std::string::npos) << r.reason;
  }
  {
    ModelFolder m(tiny, "config.json");
    // Ends after a comma, so the text breaks off in the middle of the object.
    vltest::WriteFile(m.file("config.json"), "{\"d_model\": 384,");
    r = vl::WhisperModel::Load(m.path());
    EXPECT_FALSE(r.model);
    EXPECT_NE(r.reason.find("config.json is not valid JSON"), std::string::npos) << r.reason;
  }
  {
    // A config whose sizes do not match the weights.
    ModelFolder m(tiny, "config.json");
    std::string text = vltest::ReadFile(tiny + "/config.json");
    size_t at = text.find("\"encoder_ffn_dim\": 1536");
    // Without this stop, a config.json spelled differently would pass npos to replace(), which
    // throws.
    ASSERT_NE(at, std::string::npos);
    // The 23 characters cover the key and its value, and the new text is as long as the old. The
    // result is still valid JSON with a plausible size, so only the comparison with the tensors'
    // shapes can find the mismatch.
    text.replace(at, 23, "\"encoder_ffn_dim\": 1024");
    vltest::WriteFile(m.file("config.json"), text);
    r = vl::WhisperModel::Load(m.path());
    EXPECT_FALSE(r.model);
    EXPECT_NE(r.reason.find("has shape"), std::string::npos) << r.reason;
  }
}

TEST(WhisperFrontEnd, SlaneyFiltersMatchTheOnesTheModelShips) {
  VL_REQUIRE_TINY_MODEL(model);
  Json::Value pre;
  std::string why;
  ASSERT_TRUE(vl::ReadJsonFile(model->folder() + "/preprocessor_config.json", &pre, &why)) << why;
  const Json::Value& shipped = pre["mel_filters"];  // [mel][frequency]
  ASSERT_EQ(shipped.size(), 80u);
  const std::vector<double>& ours = model->frontEnd().filters();  // [frequency][mel]
  ASSERT_EQ(ours.size(), 80u * 201u);
  // The two tables are stored the other way round: the shipped one is indexed by mel band first,
  // ours by frequency first with 80 bands per row. Frequency 2, band 5 is shipped[5][2] and ours[2
  // * 80 + 5], element 165. Just the largest difference is kept, so one wrong weight is enough to
  // fail.
  double worst = 0;
  for (int m = 0; m < 80; ++m)
    for (int k = 0; k < 201; ++k) worst = std::max(worst, std::fabs(shipped[m][k].asDouble() - ours[k * 80 + m]));
  EXPECT_LE(worst, 1e-7);
}

TEST(BpeVocab, JoinsBytesAcrossTokensBeforeReadingUtf8) {
  vltest::TempDir dir;
  // "Ġ" is the byte 0x20, "ä½" the bytes E4 BD and "ł" the byte A0: together
  // E4 BD A0 is 你, split over two tokens.
  vltest::WriteFile(dir.file("vocab.json"),
                    "{\"\xC4\xA0hello\": 0, \"\xC3\xA4\xC2\xBD\": 1, \"\xC5\x82\": 2, \"<|endoftext|>\": 3}");
  // Together the two files name ids 0 to 5, which fits the vocabulary size of 6 given to Load.
  vltest::WriteFile(dir.file("added_tokens.json"), "{\"<|en|>\": 4, \"<|0.00|>\": 5}");
  vl::BpeVocab vocab;
  std::string why;
  ASSERT_TRUE(vocab.Load(dir.path(), 6, &why)) << why;
  EXPECT_EQ(vocab.Decode({0, 1, 2}), " hello\xE4\xBD\xA0");
  // Id 3 comes from vocab.json and ids 4 and 5 from added_tokens.json, so a token can be special
  // whichever file named it.
  EXPECT_EQ(vocab.Decode({4, 0, 3, 5}), " hello");  // special tokens are no text
  // Token 1 alone gives E4 BD, the start of a three-byte character. Each of the two bytes becomes
  // its own U+FFFD (EF BF BD).
  EXPECT_EQ(vocab.Decode({1}), "\xEF\xBF\xBD\xEF\xBF\xBD");  // a character cut short
  EXPECT_EQ(vocab.Find("<|endoftext|>"), 3);
  EXPECT_EQ(vocab.Find("<|en|>"), 4);
  EXPECT_EQ(vocab.Find("<|fr|>"), -1);
  EXPECT_TRUE(vocab.IsSpecial(5));
  EXPECT_FALSE(vocab.IsSpecial(0));
}

TEST(BpeVocab, MalformedUtf8BecomesReplacementCharacters) {
  // The cases fix the rule of one U+FFFD for each bad byte, not one for each bad sequence: ED A0
  // 80 would spell the surrogate U+D800 and gives three. C0 AF is "/" in two bytes where one is
  // enough, and F5 would start a character above U+10FFFF.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"a\xE4\xBD", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF5\x80\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xFF", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(vl::RepairUtf8(c.in), c.out);
}

// The steps build on each other: each one supplies what the refusal before it asked for, so their
// order must stay. The same `vocab` is loaded again after each refusal.
TEST(BpeVocab, ModelVocabularyLoadsAndReportsMissingFiles) {
  vltest::TempDir dir;
  vl::BpeVocab vocab;
  std::string why;
  EXPECT_FALSE(vocab.Load(dir.path(), 51865, &why));
  EXPECT_NE(why.find("vocab.json is missing"), std::string::npos) << why;
  vltest::WriteFile(dir.file("vocab.json"), "{\"a\": 0}");
  EXPECT_FALSE(vocab.Load(dir.path(), 51865, &why));
  EXPECT_NE(why.find("added_tokens.json is missing"), std::string::npos) << why;
  // An empty list of added tokens is enough to get past the missing-file check, which leaves the
  // text in vocab.json as the cause of the next refusal.
  vltest::WriteFile(dir.file("added_tokens.json"), "{}");
  vltest::WriteFile(dir.file("vocab.json"), "{\"\xE4\xBD\xA0\": 0}");  // not in the byte alphabet
  EXPECT_FALSE(vocab.Load(dir.path(), 51865, &why));
  EXPECT_NE(why.find("outside the byte alphabet"), std::string::npos) << why;
}

// A model file nested far deeper than any real one (jsoncpp would throw
// and end the program) or far larger is refused with its name, never an
// abort: each of the readers a model's files go through.
TEST(ModelJsonFiles, DeepNestingOrHugeSizeIsRefusedInWords) {
  const std::string nested = std::string(200000, '[') + std::string(200000, ']');
  // The same nesting below a top-level object, so that a check on the outermost type alone cannot
  // be what refuses it.
  const std::string nestedObject = "{\"a\": " + nested + "}";
  vltest::TempDir dir;
  // The last case has only 65 arrays inside an object. jsoncpp's default nesting limit of 1000
  // would accept it, so it shows that a much lower limit is in force.
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"nested array", nested, "vocab.json is not valid JSON"},
      {"nested inside an object", nestedObject, "vocab.json is not valid JSON"},
      {"shallow but 65 deep", "{\"a\":" + std::string(65, '[') + std::string(65, ']') + "}", "vocab.json is not valid JSON"},
  };
  for (const Case& c : cases) {
    vltest::WriteFile(dir.file("vocab.json"), c.text);
    vltest::WriteFile(dir.file("added_tokens.json"), "{}");
    vl::BpeVocab vocab;
    std::string why;
    EXPECT_FALSE(vocab.Load(dir.path(), 51865, &why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
  // The special tokens from tokenizer.json, nested as deep.
  vltest::WriteFile(dir.file("vocab.json"), "{\"a\": 0}");
  // Removes the file left by the loop, so that tokenizer.json is the only source of special
  // tokens.
  unlink(dir.file("added_tokens.json").c_str());
  vltest::WriteFile(dir.file("tokenizer.json"), nestedObject);
  vl::BpeVocab vocab;
  std::string why;
  EXPECT_FALSE(vocab.Load(dir.path(), 51865, &why));
  EXPECT_NE(why.find("no list of special tokens"), std::string::npos) << why;

  // Larger than any model's settings: refused without being read.
  const std::string huge = dir.file("huge.json");
  vltest::WriteFile(huge, "{}");
  // Extends the file to 65 MiB (68,157,440 bytes) without writing them; the added part reads as
  // zeros. The size is what the reason must name, although the file begins with a valid "{}".
  ASSERT_EQ(truncate(huge.c_str(), off_t{65} << 20), 0);
  Json::Value value;
  EXPECT_FALSE(vl::ReadJsonFile(huge, &value, &why));
  EXPECT_NE(why.find("huge.json is too large to be a model's settings"), std::string::npos) << why;

  // A weights file whose header nests as deep.
  vltest::WriteFile(dir.file("model.safetensors"), Safetensors(nestedObject, ""));
  // The length field is right for this header, so the file passes the length check and the refusal
  // comes from parsing the JSON.
  EXPECT_EQ(vl::SafetensorsFile::Open(dir.file("model.safetensors"), &why), nullptr);
  EXPECT_NE(why.find("the header is not valid JSON"), std::string::npos) << why;
}

TEST(BpeVocab, IdsOutsideTheModelsVocabularyRefuseTheFile) {
  // A model of six tokens, 0 to 5.
  constexpr int kTokens = 6;
  const std::string kGood = "{\"a\": 0, \"b\": 1, \"<|endoftext|>\": 2}";
  // Ids from 0 to 5 are valid. 4294967296 is 2^32, which would turn into the valid id 0 if it were
  // cut to 32 bits before the check. The bare 7 in the tokenizer's list is no token entry and is
  // passed over, whereas an entry with "id": 7 refuses the file.
  struct Case {
    const char* name;
    std::string vocab, addedFile, added;
    const char* file;  // the file the reason names; null: the files load
    // For the id written as the string "1" this holds the reason's wording instead, since there is
    // no number to name.
    const char* id;    // the id it names
  } cases[] = {
      {"the highest id", "{\"a\": 0, \"b\": 3, \"<|endoftext|>\": 2}", "added_tokens.json", "{\"<|en|>\": 5}",
       nullptr, nullptr},
      {"a stray number among the tokenizer's special tokens", kGood, "tokenizer.json",
       "{\"added_tokens\": [7, {\"content\": \"<|en|>\", \"id\": 5}]}", nullptr, nullptr},
      {"one past the highest", "{\"a\": 0, \"b\": 6}", "added_tokens.json", "{}", "vocab.json", "6"},
      {"ten million", "{\"a\": 0, \"b\": 9999999}", "added_tokens.json", "{}", "vocab.json", "9999999"},
      {"past 32 bits", "{\"a\": 4294967296}", "added_tokens.json", "{}", "vocab.json", "4294967296"},
      {"negative", "{\"a\": -1}", "added_tokens.json", "{}", "vocab.json", "-1"},
      {"not a number", "{\"a\": \"1\"}", "added_tokens.json", "{}", "vocab.json", "no id number"},
      {"fractional", "{\"a\": 1.5}", "added_tokens.json", "{}", "vocab.json", "1.5"},
      {"a special token past the end", kGood, "added_tokens.json", "{\"<|en|>\": 10000000}", "added_tokens.json",
       "10000000"},
      {"the tokenizer's special token past the end", kGood, "tokenizer.json",
       "{\"added_tokens\": [{\"content\": \"<|en|>\", \"id\": 7}]}", "tokenizer.json", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that an added_tokens.json from one case does not stand beside
    // the tokenizer.json of another.
    vltest::TempDir dir;
    vltest::WriteFile(dir.file("vocab.json"), c.vocab);
    vltest::WriteFile(dir.file(c.addedFile), c.added);
    vl::BpeVocab vocab;
    std::string why;
    const bool loaded = vocab.Load(dir.path(), kTokens, &why);
    if (!c.file) {
      ASSERT_TRUE(loaded) << why;
      // The size is the model's token count, not the number of names: both loading cases name just
      // four tokens and still give 6.
      EXPECT_EQ(vocab.size(), static_cast<size_t>(kTokens));
      EXPECT_EQ(vocab.Find("<|en|>"), 5);
      // Needed as well as convenient: `file` and `id` are null in the cases that load, and the
      // checks below use both.
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_NE(why.find(dir.file(c.file)), std::string::npos) << why;
    EXPECT_NE(why.find(c.id), std::string::npos) << why;
    // Holds even where vocab.json was good and only the special tokens were refused, so a failed
    // Load does not leave half a vocabulary behind.
    EXPECT_EQ(vocab.size(), 0u) << "nothing of a refused file stays";
  }
}

// Decoding rules on a small vocabulary: text 0..9, end 10, no-timestamps
// 11, timestamps 12..19 (0.00 s .. 0.14 s).
class DecodingRules : public ::testing::Test {
 protected:
  DecodingRules() {
    g_.eotToken = 10;
    g_.noTimestampsToken = 11;
    g_.timestampBegin = 12;
    // Counts from timestampBegin, so the first timestamp may be 12, 13 or 14.
    g_.maxInitialTimestampIndex = 2;
    // Barred at every step: 3 is absent from all the expected lists.
    g_.suppressTokens = {3};
    // Barred at the first step only. Tokens 4 and 10 are missing from the first case and back in
    // the second, once one token has been decoded.
    g_.beginSuppressTokens = {4, 10};
  }
  // The tokens still allowed after the rules, for flat scores with text and
  // the end raised by textBoost.
  std::vector<int> Allowed(const std::vector<int>& seq, bool timestamps, float textBoost = 0) {
    std::vector<float> logits(kVocab, 0.0f);
    for (int i = 0; i <= 10; ++i) logits[i] += textBoost;
    vl::ApplyDecodingRules(g_, timestamps, seq, logits.data(), kVocab);
    std::vector<int> out;
    for (int i = 0; i < kVocab; ++i) {
      if (logits[i] != -std::numeric_limits<float>::infinity()) out.push_back(i);
    }
    return out;
  }
  static constexpr int kVocab = 20;
  vl::WhisperGenerationConfig g_;
};

TEST_F(DecodingRules, SuppressedTokensAndTimestampPairs) {
  using V = std::vector<int>;
  // Timestamps come in pairs around text. After {13, 0} the closing one must be later than the
  // opening, so 14 is the lowest allowed; after {13, 0, 15} the next segment may start where the
  // last ended, so 15 is allowed again. With timestamps on, token 11 is never allowed.
  struct Case {
    const char* what;
    V seq;
    bool timestamps;
    // Decides whether text survives against the timestamps taken together. After {13, 0} six
    // timestamps remain. With flat scores they weigh 6 * e^0 = 6 against 1 for the best single
    // text token, so a timestamp is forced; with a boost of 5 that token weighs e^5, about 148,
    // and text stays.
    float textBoost;
    V allowed;
  } cases[] = {
      {"first step without timestamps", {}, false, 0, {0, 1, 2, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"later step without timestamps", {0}, false, 0, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"first step: an early timestamp", {}, true, 0, {12, 13, 14}},
      {"after the opening timestamp: text", {13}, true, 5, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}},
      {"inside a segment: text or a later timestamp", {13, 0}, true, 5, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 18, 19}},
      {"after the closing timestamp: a timestamp or the end", {13, 0, 15}, true, 5, {10, 15, 16, 17, 18, 19}},
      {"after a timestamp pair: text", {13, 0, 15, 15}, true, 5, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}},
      {"timestamps outweighing text force one", {13, 0}, true, 0, {14, 15, 16, 17, 18, 19}},
  };
  for (const Case& c : cases) EXPECT_EQ(Allowed(c.seq, c.timestamps, c.textBoost), c.allowed) << c.what;
}

TEST(WhisperBlas, ProgramRunsOnOpenMpOpenBlas) {
  // The system-wide BLAS choice may be the reference BLAS: the library must
  // be OpenBLAS's OpenMP build whatever that choice is.
  EXPECT_TRUE(vl::WhisperBlasIsOpenMpOpenBlas()) << vl::WhisperBlasDescription();
  EXPECT_NE(vl::WhisperBlasDescription().find("OpenBLAS"), std::string::npos) << vl::WhisperBlasDescription();
}

TEST(WhisperTestModel, UnreachableHubMarksTheModelUnavailable) {
  // The fetch script never fails silently: with no hub it writes the reason
  // the model tests print when they skip.
  vltest::TempDir dir;
  // The endpoint is this machine's own port 9, where normally nothing listens, so the download
  // fails without reaching the network. Running through `env` sets the variable for the script
  // alone and leaves the test process as it was.
  int rc = vltest::RunTool({"env", "HF_ENDPOINT=http://127.0.0.1:9", "bash",
                            std::string(VL_SOURCE_DIR) + "/scripts/fetch-test-model.sh", "openai/whisper-tiny",
                            dir.path(), "config.json"});
  // The script exits with 0 even though the download failed; the failure is told by the
  // .unavailable file, not by the exit status.
  EXPECT_EQ(rc, 0);
  std::string why = vltest::ReadFile(dir.file("openai/whisper-tiny.unavailable"));
  EXPECT_NE(why.find("cannot download openai/whisper-tiny/config.json from http://127.0.0.1:9"), std::string::npos)
      << why;
  EXPECT_FALSE(vltest::ReadFile(dir.file("openai/whisper-tiny/config.json")).size());
  // The check above reads only the contents, so an empty config.json would pass it; listing the
  // folder also catches an empty or partly written file under another name.
  EXPECT_TRUE(vltest::FilesIn(dir.file("openai/whisper-tiny")).empty()) << "a part file was left behind";
}

}  // namespace
