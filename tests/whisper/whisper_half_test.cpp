// A model file in fp16 (as the large models are published) runs with its
// encoder layers left fp16 in the file's mapping and its embedding read
// row by row from there. Widening fp16 to fp32 is exact, so the model must
// compute what the same values stored as fp32 compute: the test writes
// the test model twice, as fp16 and as fp32 holding the fp16-rounded
// values, and compares the two.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include <json/value.h>
#include <json/writer.h>

#include "engine/local/whisper/safetensors_file.h"
#include "engine/local/whisper/whisper_transcribe.h"
#include "tests/common/test_support.h"
#include "tests/whisper/whisper_test_util.h"

namespace {

// fp32 to fp16, rounding to nearest even; the test model's weights are
// all well inside fp16's range (checked: an infinity fails the test).
uint16_t FloatToHalf(float f) {
  uint32_t x = 0;
  std::memcpy(&x, &f, 4);
  const uint32_t sign = (x >> 16) & 0x8000;
  const int exp = static_cast<int>((x >> 23) & 0xff) - 127 + 15;
  uint32_t mant = x & 0x7fffff;
  if (exp >= 31) return static_cast<uint16_t>(sign | 0x7c00);
  if (exp <= 0) {
    if (exp < -10) return static_cast<uint16_t>(sign);
    mant |= 0x800000;
    const int shift = 14 - exp;
    uint32_t h = mant >> shift;
    const uint32_t rest = mant & ((1u << shift) - 1), half = 1u << (shift - 1);
    if (rest > half || (rest == half && (h & 1))) ++h;
    return static_cast<uint16_t>(sign | h);
  }
  uint32_t h = (static_cast<uint32_t>(exp) << 10) | (mant >> 13);
  const uint32_t rest = mant & 0x1fff;
  if (rest > 0x1000 || (rest == 0x1000 && (h & 1))) ++h;  // may carry into the exponent: still right
  return static_cast<uint16_t>(sign | h);
}

// Writes every tensor of `from` into `path` as fp16 (half) or as fp32
// holding the fp16-rounded values.
bool WriteRounded(const vl::SafetensorsFile& from, const std::string& path, bool half, std::string* why) {
  Json::Value header(Json::objectValue);
  std::string data;
  for (const auto& [name, info] : from.tensors()) {
    vl::FloatTensor t;
    if (!from.ReadFloat(name, info.shape, &t, why)) return false;
    const size_t begin = data.size();
    for (int64_t i = 0; i < t.size(); ++i) {
      const uint16_t h = FloatToHalf(t.data[i]);
      if ((h & 0x7c00) == 0x7c00) {
        *why = name + " does not fit fp16";
        return false;
      }
      if (half) {
        data.push_back(static_cast<char>(h & 0xff));
        data.push_back(static_cast<char>(h >> 8));
      } else {
        const float f = vl::HalfToFloat(h);
        data.append(reinterpret_cast<const char*>(&f), 4);
      }
    }
    Json::Value& e = header[name];
    e["dtype"] = half ? "F16" : "F32";
    for (int64_t d : info.shape) e["shape"].append(static_cast<Json::Int64>(d));
    e["data_offsets"].append(static_cast<Json::UInt64>(begin));
    e["data_offsets"].append(static_cast<Json::UInt64>(data.size()));
  }
  Json::StreamWriterBuilder b;
  b["indentation"] = "";
  std::string text = Json::writeString(b, header);
  text.append((8 - text.size() % 8) % 8, ' ');  // keeps the fp32 values aligned
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((static_cast<uint64_t>(text.size()) >> (8 * i)) & 0xff);
  vltest::WriteFile(path, out + text + data);
  return true;
}

// A model folder beside the test model's, with its own weights file.
std::string FolderWith(const vltest::TempDir& dir, const std::string& name, const std::string& tiny) {
  const std::string folder = dir.file(name);
  EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (const char* f : {"config.json", "preprocessor_config.json", "generation_config.json", "vocab.json",
                        "added_tokens.json"}) {
    EXPECT_EQ(symlink((tiny + "/" + f).c_str(), (folder + "/" + f).c_str()), 0) << f;
  }
  return folder;
}

TEST(WhisperHalfModel, Fp16FileKeptAsFp16ComputesWhatItsValuesInFp32Compute) {
  VL_REQUIRE_TINY_MODEL(tiny);
  std::string why;
  auto source = vl::SafetensorsFile::Open(tiny->folder() + "/model.safetensors", &why);
  ASSERT_TRUE(source) << why;
  vltest::TempDir dir;
  const std::string halfDir = FolderWith(dir, "fp16", tiny->folder());
  const std::string fullDir = FolderWith(dir, "fp32", tiny->folder());
  ASSERT_TRUE(WriteRounded(*source, halfDir + "/model.safetensors", true, &why)) << why;
  ASSERT_TRUE(WriteRounded(*source, fullDir + "/model.safetensors", false, &why)) << why;
  source.reset();

  vl::WhisperLoadResult half = vl::WhisperModel::Load(halfDir), full = vl::WhisperModel::Load(fullDir);
  ASSERT_TRUE(half.model) << half.reason;
  ASSERT_TRUE(full.model) << full.reason;
  const vl::WhisperWeights& hw = half.model->weights();
  for (const vl::EncoderLayer& l : hw.encoder) {
    for (const vl::Linear* lin : {&l.attn.q, &l.attn.k, &l.attn.v, &l.attn.out, &l.fc1, &l.fc2}) {
      EXPECT_TRUE(lin->half && !lin->weight.data) << "an encoder layer was widened at load";
    }
  }
  EXPECT_TRUE(hw.tokenEmbeddingHalf && !hw.tokenEmbedding.data) << "the embedding was widened at load";
  EXPECT_FALSE(hw.projectionQ8.empty());
  EXPECT_FALSE(full.model->weights().encoder[0].fc1.half);

  const std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_FALSE(recs.empty()) << "pocketsphinx-testdata is not installed";
  const std::vector<float> pcm = vltest::ReadWav16k(recs[0].wav);
  ASSERT_FALSE(pcm.empty());
  vl::WhisperState hs(half.model), fs(full.model);
  vl::SetWhisperThreads(2);
  const std::vector<float> mel = hs.LogMel(pcm.data(), pcm.size());
  const std::vector<float> he = hs.Encode(mel), fe = fs.Encode(mel);
  ASSERT_EQ(he.size(), fe.size());
  double worst = 0;
  for (size_t i = 0; i < he.size(); ++i) worst = std::max(worst, std::fabs(static_cast<double>(he[i]) - fe[i]));
  // Only the order of the sums differs (sgemm over blocks of rows);
  // measured: 1.7e-4 on values up to about 17.
  EXPECT_LE(worst, 1e-3);

  vl::WhisperParams params;
  params.language = "en";
  params.threads = 2;
  const vl::WhisperTranscript ht = hs.Transcribe(pcm.data(), pcm.size(), params);
  const vl::WhisperTranscript ft = fs.Transcribe(pcm.data(), pcm.size(), params);
  ASSERT_TRUE(ht.reason.empty()) << ht.reason;
  EXPECT_EQ(ht.text, ft.text);
  EXPECT_LE(vltest::WordErrorRate({recs[0].words}, {ht.text}), 25.0) << ht.text;
  std::printf("fp16 file: encoder max difference %.3g; \"%s\"\n", worst, ht.text.c_str());
}

}  // namespace
