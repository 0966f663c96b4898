// Recordings of every supported kind through the speech-to-text front end:
// decode at the source's own rate, resample to 16000 Hz, mix down to mono.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "audio/audio_converter.h"
#include "audio/convert_pcm.h"
#include "audio/pcm_file.h"
#include "audio/resample_pcm.h"
#include "support/files.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/common/test_support.h"

namespace {

using vltest::TempDir;

// Half full scale: the RMS of a sine at amplitude 0.5.
const double kSineRmsDb = 20 * std::log10(0.5 / std::sqrt(2.0));

// One recording to make, with the rate and channel count the decoder must report and the level
// error allowed at the end of the pipeline.
struct Source {
  const char* name;
  int rate;
  int channels;
  // Makes the fixture at `path` from the temp folder `dir`.
  std::function<void(const TempDir& dir, const std::string& path)> make;
  double rmsToleranceDb;
};

// Test listings show the case name, not the bytes of the record.
void PrintTo(const Source& c, std::ostream* os) { *os << c.name; }

// Writes a two-second tone as lame_in.wav in the folder and encodes it to the given path. The
// extra arguments go before the file names, so each caller can choose its own bitrate mode.
void LameFrom(const TempDir& dir, const std::string& path, int rate, int channels,
              const std::vector<std::string>& lameArgs) {
  std::string wav = dir.file("lame_in.wav");
  vltest::MakeSineWav(wav, rate, channels, 2.0);
  std::vector<std::string> argv = {"lame", "--quiet"};
  argv.insert(argv.end(), lameArgs.begin(), lameArgs.end());
  argv.insert(argv.end(), {wav, path});
  vltest::MustRun(argv);
}

std::vector<Source> Sources() {
  return {
      {"mp3_44k_stereo", 44100, 2,
       [](const TempDir& d, const std::string& p) {
         LameFrom(d, p, 44100, 2, {"-b", "128"});
       },
       0.5},
      {"mp3_22k_mono_vbr", 22050, 1,
       [](const TempDir& d, const std::string& p) {
         LameFrom(d, p, 22050, 1, {"-V", "4"});
       },
       0.5},
      {"mp3_with_cover_picture", 44100, 2,
       [](const TempDir& d, const std::string& p) {
         std::string plain = d.file("plain.mp3"), png = d.file("cover.png");
         LameFrom(d, plain, 44100, 2, {"-b", "128"});
         vltest::MustRun(
             {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:s=16x16", "-frames:v", "1", png});
         // Both streams are copied, so the MP3 frames stay as lame made them and the PNG is stored
         // as an attached picture in the ID3v2 tag. The decoder has to pass over it and pick the
         // audio.
         vltest::MustRun({"ffmpeg", "-v", "error", "-y", "-i", png, "-i", plain, "-map", "0", "-map", "1", "-c", "copy",
                          "-id3v2_version", "3", "-f", "mp3", p});
       },
       0.5},
      {"wav_8k_mono", 8000, 1, [](const TempDir&, const std::string& p) { vltest::MakeSineWav(p, 8000, 1, 2.0); }, 0.5},
      {"wav_8bit_mono", 16000, 1,
       [](const TempDir&, const std::string& p) { vltest::MakeSineWav(p, 16000, 1, 2.0, 8); }, 0.5},
      {"wav_48k_stereo_24bit", 48000, 2,
       [](const TempDir&, const std::string& p) { vltest::MakeSineWav(p, 48000, 2, 2.0, 24); }, 0.5},
      {"wav_32bit_int", 32000, 2,
       [](const TempDir&, const std::string& p) { vltest::MakeSineWav(p, 32000, 2, 2.0, 32); }, 0.5},
      {"wav_float", 44100, 2,
       [](const TempDir&, const std::string& p) { vltest::MakeSineWav(p, 44100, 2, 2.0, 32, true); }, 0.5},
      {"wav_adpcm_planar_stereo", 22050, 2,
       [](const TempDir& d, const std::string& p) {
         // IMA ADPCM decodes to 16-bit planar samples: the decoder's own
         // planes are interleaved without a converter.
         std::string src = d.file("src.wav");
         vltest::MakeSineWav(src, 22050, 2, 2.0);
         vltest::MustRun({"ffmpeg", "-v", "error", "-y", "-i", src, "-c:a", "adpcm_ima_wav", p});
         // Guards the purpose of the case: if the decoder gave interleaved samples, the planar
         // path would go untested. The ASSERT leaves this lambda, and the test then sees the
         // failure through HasFatalFailure.
         ASSERT_EQ(vltest::Probe(p)["sample_fmt"], "s16p");
       },
       0.5},
      {"wav_5_1", 48000, 6, [](const TempDir&, const std::string& p) { vltest::MakeSineWav(p, 48000, 6, 2.0); }, 0.5},
      {"amr_8k", 8000, 1,
       [](const TempDir& d, const std::string& p) {
         // No command-line tool here writes AMR-NB; our encoder makes it,
         // and ffprobe confirms what it is.
         std::string pcm = d.file("amr_src.pcm");
         // 16000 frames at 8000 Hz make two seconds, the same length as the other sources.
         vltest::MakeSinePcm(pcm, 8000, {1000.0}, 16000);
         vl::FileItem item = vl::BlankItem();
         // The raw PCM has no header, so the item has to carry its true rate to the encoder.
         item.sampleRate = 8000;
         vl::AudioConverter conv;
         ASSERT_TRUE(conv.EncodeAmr(item, pcm, p, 8256, false));
         ASSERT_EQ(vltest::Probe(p)["codec_name"], "amr_nb");
       },
       // FFmpeg's AMR-NB decoder post-filters a steady tone about 4 dB down
       // (the codec's own reference decoder keeps it within 0.5 dB).
       5.0},
  };
}

class AudioDecodePipeline : public ::testing::TestWithParam<Source> {};

// Takes one recording through all three steps, each reading the file the previous one wrote, and
// compares the result with ffmpeg's own decode. Length is checked after decoding and again at the
// end, tone and level on the final mono signal.
TEST_P(AudioDecodePipeline, KeepsDurationFrequencyAndLevel) {
  const Source& src = GetParam();
  TempDir dir;
  // The first three letters of the case name become the file extension: "mp3_44k_stereo" is
  // written as rec.mp3. A new case name therefore has to start with the extension it needs.
  std::string ext = std::string(src.name).substr(0, 3);
  std::string file = dir.file(std::string("rec.") + ext);
  src.make(dir, file);
  if (HasFatalFailure()) return;
  int refRate = 0;
  // The expected length comes from ffmpeg and not from the nominal two seconds, because codec
  // delay and padding can change what a file decodes to.
  int64_t refFrames = vltest::ReferenceFrames(file, &refRate);
  ASSERT_GT(refFrames, 0);
  const double refSeconds = static_cast<double>(refFrames) / refRate;

  vl::AudioConverter conv;
  std::string decoded = dir.file("rec.pcm"), middle = dir.file("rec_middle.pcm"), mono = dir.file("rec_pcm.pcm");
  vl::FileItem item = conv.DecodeToPcm(file, decoded, true);
  ASSERT_TRUE(item.decoded);
  EXPECT_EQ(item.sampleRate, src.rate);
  EXPECT_EQ(item.channels, src.channels);
  EXPECT_EQ(item.bitsPerSample, 16);
  EXPECT_EQ(vl::RegularFileBytes(decoded), item.totalSamples * item.channels * 2);
  // One millisecond is about 44 frames at 44100 Hz and 8 at 8000 Hz, well below one codec frame,
  // so an extra or missing frame is caught.
  EXPECT_NEAR(static_cast<double>(item.totalSamples) / item.sampleRate, refSeconds, 0.001);

  // Resampling keeps the source's channels; the mix to mono comes after it, at 16000 Hz, so the
  // middle file still holds every channel.
  ASSERT_TRUE(vl::ResamplePcm(decoded, middle, item.sampleRate, 16000, item.channels));
  ASSERT_TRUE(vl::ConvertPcm(middle, 16000, item.channels, 1, mono, 16000, 1, 1));
  std::vector<int16_t> pcm = vltest::ReadPcm(mono);
  EXPECT_NEAR(static_cast<double>(pcm.size()) / 16000, refSeconds, 0.001);

  // Drops a fifth at each end, leaving about 1.2 of the 2 seconds, so that codec and resampler
  // edges do not disturb the tone and level.
  std::vector<double> mid = vltest::Middle(vltest::Channel(pcm, 1, 0));
  EXPECT_NEAR(vltest::PeakFrequency(mid, 16000), 1000.0, 5.0);
  // Each channel carries the same sine, so averaging them keeps the level at about -9 dB. Adding
  // them without scaling would raise stereo by 6 dB and fail the tolerance of 0.5 dB.
  EXPECT_NEAR(vltest::RmsDb(mid), kSineRmsDb, src.rmsToleranceDb);
}

// The suite is built from the same list that sets the extensions, so each name must be unique and
// valid in a test name.
INSTANTIATE_TEST_SUITE_P(Sources, AudioDecodePipeline, ::testing::ValuesIn(Sources()),
                         [](const ::testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

}  // namespace
