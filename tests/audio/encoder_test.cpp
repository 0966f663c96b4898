// The three encoders and both output dispatchers, read back by ffprobe and
// decoded again.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <mutex>

#include "audio/amr_mode.h"
#include "audio/audio_converter.h"
#include "audio/output_dispatch.h"
#include "audio/pcm_file.h"
#include "support/files.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/common/test_support.h"

namespace {

using vltest::TempDir;

// Runs generated PCM through the encoders and checks both the file written and the progress
// reported. Most tests take one path: write a sine to a temporary folder, register this sink with
// the converter, call a dispatcher or encoder, then inspect the output from outside. The sink
// copies its calls into vectors under a mutex, so they may arrive on another thread; the tests
// read the vectors without the lock, so only after encoding has returned. The converter gets a raw
// pointer to a sink declared after it, which is destroyed first, so it must not report from its
// destructor.
class RecordingSink : public vl::IProgressHandler {
 public:
  struct Call {
    std::string path;
    int64_t done, total;
  };
  void OnDecodeProgress(const std::string& path, int64_t done, int64_t total) override {
    std::lock_guard<std::mutex> lock(mu_);
    decode.push_back({path, done, total});
  }
  void OnEncodeProgress(const std::string& path, int64_t done, int64_t total) override {
    std::lock_guard<std::mutex> lock(mu_);
    encode.push_back({path, done, total});
  }
  std::vector<Call> decode, encode;

 private:
  std::mutex mu_;
};

// Progress may repeat a value but must not go back, and the last call must land exactly on the
// total. The empty check comes first because back() on an empty vector is undefined; ASSERT_FALSE
// leaves by a plain return, which needs a void function.
void ExpectRising(const std::vector<RecordingSink::Call>& calls, int64_t total) {
  ASSERT_FALSE(calls.empty());
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i].done, calls[i - 1].done);
  for (const auto& c : calls) EXPECT_EQ(c.total, total);
  EXPECT_EQ(calls.back().done, total);
}

// No file is created at workPath. It differs from the input and output paths, so a progress call
// carrying one of those instead would be noticed.
vl::FileItem Item(int rate, int channels) {
  vl::FileItem item = vl::BlankItem();
  item.sampleRate = rate;
  item.channels = channels;
  item.workPath = "/work/item.txt";
  return item;
}

struct Mp3Case {
  const char* name;
  int rate;
  int channels;
  int expectRate;
  int expectChannels;
  // In bits per second, the unit ffprobe prints, so the two can be compared as text.
  int64_t expectBitrate;
};

// Test listings show the case name, not the bytes of the record.
void PrintTo(const Mp3Case& c, std::ostream* os) { *os << c.name; }

class AudioMp3Encode : public ::testing::TestWithParam<Mp3Case> {};

// The dispatchers' bitrate (129 x 64 = 8256 kbit/s) is cut by LAME to the
// largest its tables allow at the item's rate.
TEST_P(AudioMp3Encode, ConstantBitrateAtTheItemsRateAndSameDuration) {
  const Mp3Case& c = GetParam();
  TempDir dir;
  std::string pcm = dir.file("in.pcm"), mp3 = dir.file("out.mp3");
  // Two and a half seconds, multiplied before dividing so nothing is rounded away: 44100 * 5 / 2
  // is 110250 frames.
  const int64_t frames = static_cast<int64_t>(c.rate) * 5 / 2;
  // Every channel gets the same tone, so mixing six channels down to two must still leave 1000 Hz
  // in channel 0.
  vltest::MakeSinePcm(pcm, c.rate, std::vector<double>(c.channels, 1000.0), frames);
  vl::AudioConverter conv;
  RecordingSink sink;
  conv.SetProgressSink(&sink);
  vl::FileItem item = Item(c.rate, c.channels);
  ASSERT_TRUE(vl::EncodeListOutput(conv, item, vl::FormatCode::kMp3, pcm, "", mp3, 128, nullptr));

  auto info = vltest::Probe(mp3);
  EXPECT_EQ(info["codec_name"], "mp3");
  EXPECT_EQ(info["sample_rate"], std::to_string(c.expectRate));
  EXPECT_EQ(info["channels"], std::to_string(c.expectChannels));
  EXPECT_EQ(info["bit_rate"], std::to_string(c.expectBitrate));
  // Progress counts bytes of the original input, even when a mixed copy is what gets encoded. For
  // the surround case the total is 120000 frames * 6 channels * 2 bytes = 1440000, not the 480000
  // bytes a stereo copy would hold.
  ExpectRising(sink.encode, vl::RegularFileBytes(pcm));
  EXPECT_EQ(sink.encode.back().path, item.workPath);
  // The mixed-down copy for more than two channels is not left behind.
  EXPECT_TRUE(vltest::FilesContaining(dir.path(), "_convert").empty());

  // The completed information frame lets a decoder trim delay and padding.
  vl::FileItem back = conv.DecodeToPcm(mp3, dir.file("back.pcm"), false);
  ASSERT_TRUE(back.decoded);
  EXPECT_EQ(back.channels, c.expectChannels);
  // totalSamples counts per channel, as frames does. The allowance of 1152 is the length of one
  // MPEG-1 Layer III frame.
  EXPECT_LE(std::llabs(back.totalSamples - frames), 1152);
  auto mono = vltest::Middle(vltest::Channel(vltest::ReadPcm(dir.file("back.pcm")), back.channels, 0));
  // The decoded samples are read at the input's rate, so a changed rate would move the peak: 8000
  // Hz data read as 16000 Hz would show 2000 Hz.
  EXPECT_NEAR(vltest::PeakFrequency(mono, c.rate), 1000.0, 5.0);
}

// The same request ends at 320000, 160000 or 64000 depending on the sample rate. The names become
// part of the test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rates, AudioMp3Encode,
                         ::testing::Values(Mp3Case{"mono_16k", 16000, 1, 16000, 1, 160000},
                                           Mp3Case{"mono_8k", 8000, 1, 8000, 1, 64000},
                                           Mp3Case{"stereo_44k", 44100, 2, 44100, 2, 320000},
                                           Mp3Case{"surround_48k_mixed_to_stereo", 48000, 6, 48000, 2, 320000}),
                         [](const ::testing::TestParamInfo<Mp3Case>& i) { return std::string(i.param.name); });

TEST(AudioEncodeWav, DataChunkIsTheInputByteForByte) {
  TempDir dir;
  std::string pcm = dir.file("in.pcm"), wav = dir.file("out.wav");
  // The 7 extra frames make the length uneven, so a writer that kept only full blocks would lose
  // the tail.
  vltest::MakeSinePcm(pcm, 16000, {1000.0}, 16000 * 3 + 7);
  vl::AudioConverter conv;
  RecordingSink sink;
  conv.SetProgressSink(&sink);
  // This dispatcher is given no item, so the 16000 Hz and single channel expected below are not
  // passed in by the caller; the input has to be made to match.
  ASSERT_TRUE(vl::EncodeTypedTextOutput(conv, vl::FormatCode::kWav, pcm, wav, 128));
  auto info = vltest::Probe(wav);
  EXPECT_EQ(info["codec_name"], "pcm_s16le");
  EXPECT_EQ(info["sample_rate"], "16000");
  EXPECT_EQ(info["channels"], "1");
  std::string bytes = vltest::ReadFile(wav), raw = vltest::ReadFile(pcm);
  size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  // The samples start 8 bytes after the chunk name: 4 for the name and 4 for the size. Taking
  // everything to the end also proves that no further chunk follows the samples.
  EXPECT_EQ(bytes.substr(data + 8), raw);
  ExpectRising(sink.encode, static_cast<int64_t>(raw.size()));
}

TEST(AudioEncodeWav, PreviewItemReportsNothing) {
  TempDir dir;
  std::string pcm = dir.file("in.pcm"), wav = dir.file("out.wav");
  vltest::MakeSinePcm(pcm, 16000, {440.0}, 8000);
  vl::AudioConverter conv;
  RecordingSink sink;
  conv.SetProgressSink(&sink);
  vl::FileItem item = Item(16000, 1);
  // The sink stays registered, so the empty list below is not due to a missing listener.
  item.previewItem = true;
  ASSERT_TRUE(conv.EncodeWav(item, pcm, wav, 2, true));
  EXPECT_TRUE(sink.encode.empty());
  EXPECT_EQ(vltest::Probe(wav)["codec_name"], "pcm_s16le");
}

struct AmrCase {
  const char* name;
  int rate;
  int channels;
  int64_t frames;  // input frames at `rate`
};

// Test listings show the case name, not the bytes of the record.
void PrintTo(const AmrCase& c, std::ostream* os) { *os << c.name; }

class AudioAmrEncode : public ::testing::TestWithParam<AmrCase> {};

TEST_P(AudioAmrEncode, RealAmrNbWithTheLastPartialFramePadded) {
  const AmrCase& c = GetParam();
  TempDir dir;
  std::string pcm = dir.file("seg.pcm"), amr = dir.file("out.amr");
  vltest::MakeSinePcm(pcm, c.rate, std::vector<double>(c.channels, 1000.0), c.frames);
  vl::AudioConverter conv;
  RecordingSink sink;
  conv.SetProgressSink(&sink);
  vl::FileItem item = Item(c.rate, c.channels);
  // The item names the same PCM as the argument, so the two sources cannot disagree.
  item.decodedPcmPath = pcm;
  ASSERT_TRUE(vl::EncodeListOutput(conv, item, vl::FormatCode::kAmr, pcm, "", amr, 128, nullptr));

  std::string bytes = vltest::ReadFile(amr);
  // Guards the read of bytes[6], the first frame's header, which follows the 6-byte file
  // signature.
  ASSERT_GT(bytes.size(), 7u);
  EXPECT_EQ(bytes.substr(0, 6), "#!AMR\n");
  EXPECT_EQ(static_cast<unsigned char>(bytes[6]), (7 << 3) | 4);  // 12.2 kbit/s, good frame
  auto info = vltest::Probe(amr);
  EXPECT_EQ(info["codec_name"], "amr_nb");
  EXPECT_EQ(info["sample_rate"], "8000");
  EXPECT_EQ(info["channels"], "1");
  // Every 12.2 kbit/s frame is 32 bytes; the last, partial one is there too.
  const double seconds8k = static_cast<double>(c.frames) * 8000 / c.rate;
  // Rounds up to whole frames of 160 samples at 8 kHz: 8037 samples give 50.23, so 51 frames. The
  // 1e-9 keeps a floating-point error just above a whole number from adding a frame, as the stereo
  // case comes to exactly 100.
  const int64_t amrFrames = static_cast<int64_t>(std::ceil(seconds8k / 160 - 1e-9));
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), 6 + 32 * amrFrames);
  int refRate = 0;
  // Decoding gives whole frames, so the padding is counted: 51 * 160 = 8160 samples from an input
  // of 8037.
  EXPECT_EQ(vltest::ReferenceFrames(amr, &refRate), amrFrames * 160);
  ExpectRising(sink.encode, vl::RegularFileBytes(pcm));
  EXPECT_TRUE(vltest::FilesContaining(dir.path(), "_convert").empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, AudioAmrEncode,
                         ::testing::Values(AmrCase{"mono_8k_partial_frame", 8000, 1, 8000 + 37},
                                           AmrCase{"mono_16k", 16000, 1, 16000 * 2 + 160},
                                           AmrCase{"stereo_44k", 44100, 2, 44100 * 2}),
                         [](const ::testing::TestParamInfo<AmrCase>& i) { return std::string(i.param.name); });

TEST(AudioAmrMode, NearestModeToTheBitrate) {
  // The nearest rate wins: 5000 is 250 from 4750 but 150 from 5150, so mode 1. Values beyond
  // either end, including zero and negatives, take the end mode; 8256000 is the bitrate the
  // dispatchers ask for.
  struct {
    int64_t bps;
    int mode;
  } cases[] = {{8256000, 7}, {12200, 7}, {0, 0}, {-5, 0}, {4750, 0}, {5000, 1}, {7900, 5}, {10000, 6}};
  for (const auto& c : cases) EXPECT_EQ(vl::NearestAmrMode(c.bps), c.mode) << c.bps;
}

TEST(AudioListOutput, TextAndDocumentFormats) {
  TempDir dir;
  std::string text = dir.file("recognised.txt");
  // The explicit length of 13 is two three-byte UTF-8 characters plus the 7 bytes of " world\n".
  vltest::WriteFile(text, std::string("\xE4\xBD\xA0\xE5\xA5\xBD world\n", 13));
  vl::AudioConverter conv;
  vl::FileItem item = Item(16000, 1);

  // The three formats are plain copies: the same bytes come out whatever the extension, with no
  // timing added.
  for (vl::FormatCode format : {vl::FormatCode::kTxt, vl::FormatCode::kSrt, vl::FormatCode::kVtt}) {
    const std::string copy = dir.file("out." + std::string(vl::ExtensionOfFormat(format)));
    ASSERT_TRUE(vl::EncodeListOutput(conv, item, format, "", text, copy, 128, nullptr)) << copy;
    EXPECT_EQ(vltest::ReadFile(copy), vltest::ReadFile(text)) << copy;
  }

  for (vl::FormatCode format : {vl::FormatCode::kDoc, vl::FormatCode::kDocx}) {
    // Declared inside the loop, so each format starts with an empty list and a size of 1 means
    // exactly one call.
    std::vector<std::pair<std::string, std::string>> calls;
    vl::DocumentWriter writer = [&](const std::string& from, const std::string& to) {
      calls.emplace_back(from, to);
      return true;
    };
    std::string doc = dir.file("out." + std::string(vl::ExtensionOfFormat(format)));
    EXPECT_TRUE(vl::EncodeListOutput(conv, item, format, "", text, doc, 128, writer));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, text);
    EXPECT_EQ(calls[0].second, doc);
    // Without a writer a document format has to fail, not fall back to copying the text.
    EXPECT_FALSE(vl::EncodeListOutput(conv, item, format, "", text, doc, 128, nullptr));
  }
  EXPECT_FALSE(
      vl::EncodeListOutput(conv, item, static_cast<vl::FormatCode>(-1), "", text, dir.file("x"), 128, nullptr));
  EXPECT_FALSE(vl::CopyTextFile(dir.file("missing.txt"), dir.file("copy.txt")));
  // A size of -1 means there is no regular file, unlike 0 for an empty one, so the failed copy
  // left nothing behind.
  EXPECT_EQ(vl::RegularFileBytes(dir.file("copy.txt")), -1);
}

TEST(AudioListOutput, FormatsAboveTheTimedOnesAreAmr) {
  TempDir dir;
  std::string pcm = dir.file("in.pcm"), out = dir.file("out.bin");
  vltest::MakeSinePcm(pcm, 8000, {1000.0}, 1600);
  vl::AudioConverter conv;
  // The value 11 is cast straight to the enum and still yields AMR, while -1 is refused in the
  // test above; the fallback covers high values, not negative ones.
  ASSERT_TRUE(vl::EncodeListOutput(conv, Item(8000, 1), static_cast<vl::FormatCode>(11), pcm, "", out, 128, nullptr));
  EXPECT_EQ(vltest::ReadFile(out).substr(0, 6), "#!AMR\n");
}

}  // namespace
