// The engine's own resampling and MP3 steps: nothing lost at the end of
// the stream, levels kept; and its PCM bytes, little-endian.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/local/mp3_encode.h"
#include "engine/local/pcm_bytes.h"
#include "engine/local/pcm_resample.h"
#include "tests/common/test_support.h"
#include "tests/engine/local_test_util.h"

namespace {

std::vector<int16_t> Sine(int rate, double seconds, double hz, double amplitude) {
  // The count is cut to whole samples: 22050 Hz for 0.013 s is 286.65, so 286.
  std::vector<int16_t> s(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
  return s;
}

TEST(LocalResample, LengthAndLevelKeptToTheLastSample) {
  struct Case {
    int from, to;
    double seconds;
  } cases[] = {{22050, 16000, 1.0}, {22050, 16000, 0.013}, {16000, 8000, 0.5}, {16000, 16000, 0.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    std::vector<int16_t> in = Sine(c.from, c.seconds, 440.0, 10000.0), out;
    ASSERT_TRUE(vl::ResampleMono16(in, c.from, c.to, &out));
    // For the 286-sample case this is 286 * 16000 / 22050, about 207.5; the tolerance of 2 samples
    // covers rounding to a whole count.
    double expected = static_cast<double>(in.size()) * c.to / c.from;
    EXPECT_NEAR(static_cast<double>(out.size()), expected, 2.0);
    // Comparing RMS catches a wrong gain, which the length check alone would let through.
    EXPECT_NEAR(vltest::Rms(out), vltest::Rms(in), vltest::Rms(in) * 0.08);
    if (c.seconds >= 0.5) {
      // The tail is drained, not left in the filter: the last 10 ms still sound.
      std::vector<int16_t> tail(out.end() - c.to / 100, out.end());
      // A full sine of amplitude 10000 has an RMS near 7071, so 3000 leaves room for a fading edge
      // but fails on a silent tail.
      EXPECT_GT(vltest::Rms(tail), 3000.0);
    }
  }
  // Filled beforehand, so the empty result below proves that the call clears old content.
  std::vector<int16_t> out = {1, 2, 3};
  EXPECT_TRUE(vl::ResampleMono16({}, 22050, 16000, &out));
  EXPECT_TRUE(out.empty());
  // A source rate of 0 has no valid ratio and must be refused.
  EXPECT_FALSE(vl::ResampleMono16({1, 2}, 0, 16000, &out));
}

TEST(LocalMp3, DecodesBackToTheSameLengthAndLevel) {
  ASSERT_TRUE(vltest::HaveTool("ffmpeg"));
  // 0.05 s is 800 samples, less than one 1152-sample MP3 frame, so that clip comes out only if the
  // encoder is flushed.
  for (double seconds : {0.05, 1.0, 3.0}) {
    SCOPED_TRACE(seconds);
    std::vector<int16_t> in = Sine(16000, seconds, 300.0, 8000.0);
    std::string mp3;
    ASSERT_TRUE(vl::EncodeMp3Mono(in, 16000, 32, &mp3));
    std::vector<int16_t> back = vltest::DecodeWithFfmpeg(mp3);
    // The encoder's padding may add a frame; the flush must not lose one.
    EXPECT_GE(back.size() + 16, in.size());
    // Allows two frames and 0.1 s of padding: 800 samples in may come back as at most 4704.
    EXPECT_LE(back.size(), in.size() + 2 * 1152 + 1600);
    // In the 0.05 s clip the permitted padding can outweigh the sound and pull the RMS down, so
    // level is compared only on longer ones.
    if (seconds >= 1.0) {
      EXPECT_NEAR(vltest::Rms(back), vltest::Rms(in), vltest::Rms(in) * 0.15);
    }
  }
}

TEST(LocalPcmBytes, LittleEndianBothWaysAndAStrayByteDropped) {
  const std::vector<int16_t> samples = {0, 1, -1, 0x1234, -32768, 32767};
  // The explicit length 12 is needed because the bytes contain zeros, at which a plain C string
  // would end. Low byte first, 0x1234 becomes 34 12 and -32768 becomes 00 80.
  const std::string bytes("\x00\x00\x01\x00\xFF\xFF\x34\x12\x00\x80\xFF\x7F", 12);
  EXPECT_EQ(vl::PcmBytes(samples), bytes);
  EXPECT_EQ(vl::PcmSamples(bytes), samples);
  // 13 bytes hold six whole samples and half of a seventh, which is left out.
  EXPECT_EQ(vl::PcmSamples(bytes + "\x55"), samples);
  EXPECT_TRUE(vl::PcmSamples("\x55").empty());
}

}  // namespace
