// Rate and channel conversion of raw PCM, and the decoder's progress.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <mutex>

#include "audio/audio_converter.h"
#include "audio/convert_pcm.h"
#include "audio/input_file.h"
#include "audio/pcm_file.h"
#include "audio/resample_pcm.h"
#include "support/files.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/common/test_support.h"

namespace {

using vltest::TempDir;

// Feeds sine files through the resampler and the converter and measures what comes out, then turns
// to decoding progress, duration probing and opening files. Giving each channel its own frequency
// makes faults tell themselves apart: lost samples shorten the duration, while swapped channels
// move the spectral peak. The channel count is not a field here; it is the length of freqs. Each
// test works in its own temporary folder, so the order of tests does not matter.
struct ResampleCase {
  const char* name;
  int inRate, outRate;
  std::vector<double> freqs;  // one sine per channel
  int64_t frames;
};

// Test listings show the case name, not the bytes of the record.
void PrintTo(const ResampleCase& c, std::ostream* os) { *os << c.name; }

class AudioResample : public ::testing::TestWithParam<ResampleCase> {};

// Odd channel counts and inputs longer than one 1,048,576-sample block: a
// block edge inside a frame would rotate the channels from there on.
TEST_P(AudioResample, KeepsEveryChannelsSignalAndTheDuration) {
  const ResampleCase& c = GetParam();
  TempDir dir;
  const int ch = static_cast<int>(c.freqs.size());
  std::string in = dir.file("in.pcm"), out = dir.file("out.pcm");
  vltest::MakeSinePcm(in, c.inRate, c.freqs, c.frames);
  ASSERT_TRUE(vl::ResamplePcm(in, out, c.inRate, c.outRate, ch));
  std::vector<int16_t> pcm = vltest::ReadPcm(out);
  ASSERT_EQ(pcm.size() % ch, 0u);
  const double inSeconds = static_cast<double>(c.frames) / c.inRate;
  // The tolerance is one millisecond, 16 frames at 16000 Hz, which leaves room for rounding but
  // not for a missing block.
  EXPECT_NEAR(static_cast<double>(pcm.size() / ch) / c.outRate, inSeconds, 0.001);
  for (int k = 0; k < ch; ++k) {
    // The slice below takes at most the last second and stops a tenth of a second short of the
    // end. For 800000 output frames at 16000 Hz it runs from 784000 to 798400.
    std::vector<double> chan = vltest::Channel(pcm, ch, k);
    // The tail of a long input, where a rotation would show.
    std::vector<double> tail(chan.end() - std::min<size_t>(chan.size() / 2, c.outRate), chan.end() - c.outRate / 10);
    EXPECT_NEAR(vltest::PeakFrequency(tail, c.outRate), c.freqs[k], 3.0) << "channel " << k;
    // The expected level is the RMS of a half-scale sine, 0.5 / sqrt(2), about -9.03 dB.
    EXPECT_NEAR(vltest::RmsDb(tail), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.3) << "channel " << k;
  }
}

// The first two cases hold 1200000 samples each, past one block, and neither 3 nor 5 divides
// 1048576: both leave 1 sample over, so an edge there would split a frame. All the tones lie below
// half the output rate, so none should be filtered out.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AudioResample,
    ::testing::Values(ResampleCase{"three_channels_past_a_block", 8000, 16000, {300, 700, 1100}, 400000},
                      ResampleCase{"five_channels_down", 22050, 16000, {300, 500, 700, 900, 1100}, 240000},
                      ResampleCase{"stereo_44k_to_16k", 44100, 16000, {1000, 2000}, 44100 * 3},
                      ResampleCase{"mono_16k_to_8k", 16000, 8000, {1000}, 16000 * 2 + 3}),
    [](const ::testing::TestParamInfo<ResampleCase>& i) { return std::string(i.param.name); });

TEST(AudioResample, SameRateAndSameLayoutPassThroughUnchanged) {
  TempDir dir;
  std::string in = dir.file("in.pcm"), mid = dir.file("mid.pcm"), out = dir.file("out.pcm");
  vltest::MakeSinePcm(in, 16000, {1000.0}, 16000 * 2 + 5);
  ASSERT_TRUE(vl::ResamplePcm(in, mid, 16000, 16000, 1));
  // Reads the first step's output, so the comparison with the original holds only if both steps
  // leave every byte alone.
  ASSERT_TRUE(vl::ConvertPcm(mid, 16000, 1, 1, out, 16000, 1, 1));
  EXPECT_EQ(vltest::ReadFile(out), vltest::ReadFile(in));
}

TEST(AudioResample, TrailingHalfFrameIsDroppedNotShifted) {
  TempDir dir;
  std::string in = dir.file("in.pcm"), out = dir.file("out.pcm");
  vltest::MakeSinePcm(in, 16000, {500.0, 1500.0}, 1000);
  std::string bytes = vltest::ReadFile(in);
  // A stereo frame is 4 bytes, so these 2 form no complete frame.
  vltest::WriteFile(in, bytes + "\x01\x02");  // half a stereo frame
  // Equal rates allow an exact byte comparison; a real rate change would alter the samples too.
  ASSERT_TRUE(vl::ResamplePcm(in, out, 16000, 16000, 2));
  EXPECT_EQ(vltest::ReadFile(out), bytes);
}

struct MixCase {
  const char* name;
  int inChannels, outChannels, rate;
};

// Test listings show the case name, not the bytes of the record.
void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }

class AudioMix : public ::testing::TestWithParam<MixCase> {};

// The same sine in every input channel stays a sine at the same level.
TEST_P(AudioMix, SameSignalInEveryChannelKeepsItsLevel) {
  const MixCase& c = GetParam();
  TempDir dir;
  std::string in = dir.file("in.pcm"), out = dir.file("out.pcm");
  // The 11 extra frames make an uneven length, and the exact size check below would catch a lost
  // remainder.
  const int64_t frames = c.rate * 2 + 11;
  vltest::MakeSinePcm(in, c.rate, std::vector<double>(c.inChannels, 1000.0), frames);
  ASSERT_TRUE(vl::ConvertPcm(in, c.rate, c.inChannels, 1, out, c.rate, c.outChannels, 1));
  std::vector<int16_t> pcm = vltest::ReadPcm(out);
  EXPECT_EQ(static_cast<int64_t>(pcm.size()), frames * c.outChannels);
  for (int k = 0; k < c.outChannels; ++k) {
    auto chan = vltest::Middle(vltest::Channel(pcm, c.outChannels, k));
    EXPECT_NEAR(vltest::PeakFrequency(chan, c.rate), 1000.0, 3.0);
    // Channels have to be averaged, not added: a plain sum of six equal channels would be about
    // 15.6 dB louder, far outside the 0.5 dB allowed.
    EXPECT_NEAR(vltest::RmsDb(chan), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.5) << "channel " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AudioMix,
                         ::testing::Values(MixCase{"stereo_to_mono", 2, 1, 16000},
                                           MixCase{"surround_5_1_to_mono", 6, 1, 16000},
                                           MixCase{"surround_5_1_to_stereo", 6, 2, 48000},
                                           MixCase{"twelve_channels_to_mono", 12, 1, 16000}),
                         [](const ::testing::TestParamInfo<MixCase>& i) { return std::string(i.param.name); });

TEST(AudioConvert, RateChangeIsDrained) {
  TempDir dir;
  std::string in = dir.file("in.pcm"), out = dir.file("out.pcm");
  vltest::MakeSinePcm(in, 44100, {1000.0, 1000.0}, 44100 * 2);
  ASSERT_TRUE(vl::ConvertPcm(in, 44100, 2, 1, out, 16000, 1, 1));
  // 88200 frames at 44100 Hz should become 32000 at 16000 Hz, within 16. Samples still held in the
  // resampler when the input ends must be flushed, or the output falls short. The output is mono,
  // so its size is the frame count.
  EXPECT_NEAR(static_cast<double>(vltest::ReadPcm(out).size()) / 16000, 2.0, 0.001);
}

// Each decode call adds to paths and calls under the same lock, so the same index in both
// describes one call; the progress test relies on that.
class Recorder : public vl::IProgressHandler {
 public:
  void OnDecodeProgress(const std::string& path, int64_t done, int64_t total) override {
    std::lock_guard<std::mutex> lock(mu);
    paths.push_back(path);
    calls.emplace_back(done, total);
  }
  void OnEncodeProgress(const std::string&, int64_t, int64_t) override { ++encodeCalls; }
  std::mutex mu;
  std::vector<std::string> paths;
  std::vector<std::pair<int64_t, int64_t>> calls;
  int encodeCalls = 0;
};

TEST(AudioDecodeProgress, SourceBytesUpToTheSizeAndOnlyWhenAsked) {
  TempDir dir;
  std::string wav = dir.file("in.wav"), mp3 = dir.file("in.mp3");
  vltest::MakeSineWav(wav, 44100, 2, 3.0);
  vltest::MustRun({"lame", "--quiet", "-b", "128", wav, mp3});
  // Progress is measured in compressed source bytes, not in PCM bytes produced: 3 seconds at 128
  // kbit/s are roughly 48000 bytes, while the decoded stereo is about 529200.
  const int64_t size = vl::RegularFileBytes(mp3);

  vl::AudioConverter conv;
  EXPECT_TRUE(conv.DecodeToPcm(mp3, dir.file("silent.pcm"), true).decoded);  // no sink: silent, no crash
  Recorder rec;
  conv.SetProgressSink(&rec);
  // A sink is registered now, so the silence must come from the last argument being false.
  EXPECT_TRUE(conv.DecodeToPcm(mp3, dir.file("quiet.pcm"), false).decoded);
  EXPECT_TRUE(rec.calls.empty());
  ASSERT_TRUE(conv.DecodeToPcm(mp3, dir.file("loud.pcm"), true).decoded);
  // Reading the middle and last entries needs a filled list, and with only one or two calls the
  // halfway check would mean little.
  ASSERT_GE(rec.calls.size(), 3u);
  for (size_t i = 0; i < rec.calls.size(); ++i) {
    EXPECT_EQ(rec.calls[i].second, size);
    EXPECT_LE(rec.calls[i].first, size);
    if (i > 0) {
      EXPECT_GE(rec.calls[i].first, rec.calls[i - 1].first);
    }
    EXPECT_EQ(rec.paths[i], mp3);
  }
  EXPECT_EQ(rec.calls.back().first, size);
  // Halfway through the calls, about halfway through the file.
  EXPECT_LT(rec.calls[rec.calls.size() / 2].first, size * 3 / 4);
  EXPECT_EQ(rec.encodeCalls, 0);
}

TEST(AudioProbe, WholeSecondsOfRealFiles) {
  TempDir dir;
  // Durations are cut down, not rounded: 2.999 gives 2 and 0.5 gives 0. The MP3 sits at 2.5
  // seconds, so a little encoder padding cannot push it to the next whole second.
  struct {
    std::string name;
    double seconds;
    int64_t expect;
  } cases[] = {{"a.wav", 3.0, 3}, {"b.wav", 0.5, 0}, {"c.wav", 2.999, 2}, {"d.mp3", 2.5, 2}};
  for (const auto& c : cases) {
    std::string path = dir.file(c.name);
    if (c.name.size() > 4 && c.name.substr(c.name.size() - 3) == "mp3") {
      vltest::MakeSineWav(dir.file("tmp.wav"), 44100, 2, c.seconds);
      vltest::MustRun({"lame", "--quiet", dir.file("tmp.wav"), path});
    } else {
      vltest::MakeSineWav(path, 16000, 1, c.seconds);
    }
    // Starts at -1, which no case expects, so a probe that reports success without setting the
    // value still fails.
    int64_t seconds = -1;
    ASSERT_TRUE(vl::ProbeAudioDuration(path, &seconds)) << c.name;
    EXPECT_EQ(seconds, c.expect) << c.name;
  }
}

TEST(AudioInputFile, OpensOnlyLocalFilesWhatEverTheName) {
  TempDir dir;
  // A local file whose name looks like an address is still a local file.
  std::string odd = dir.file("http:odd.wav");
  vltest::MakeSineWav(odd, 16000, 1, 1.0);
  vl::InputFile in;
  ASSERT_TRUE(in.Open(odd));
  EXPECT_GE(in.AudioStreamIndex(), 0);
  EXPECT_FALSE(in.Open("http://127.0.0.1:9/x.mp3"));
  // Refused even though the file it names twice exists and was opened under its plain path just
  // above.
  EXPECT_FALSE(in.Open("concat:" + odd + "|" + odd));
  // The same object held an open file earlier, so a failed Open must not leave the old context
  // reachable.
  EXPECT_EQ(in.context(), nullptr);
}

}  // namespace
