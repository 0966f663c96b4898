// Damaged, disguised and lying inputs, unwritable outputs and a full disk:
// no crash, the failure is reported, and nothing half-written stays behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ostream>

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

// Goes through a sox WAV, so src.wav stays in the folder beside the returned src.mp3. At a
// constant 128 kbit/s one second takes about 16000 bytes, which the truncation and garbage cases
// rely on.
std::string Mp3(const TempDir& dir, double seconds) {
  std::string wav = dir.file("src.wav"), mp3 = dir.file("src.mp3");
  vltest::MakeSineWav(wav, 44100, 2, seconds);
  vltest::MustRun({"lame", "--quiet", "-b", "128", wav, mp3});
  return mp3;
}

// A canonical 44-byte WAV header for 16-bit PCM claiming `dataBytes`.
std::string WavHeader(int rate, int channels, uint32_t dataBytes) {
  std::string h(44, '\0');
  // The values are copied in host byte order, which matches WAV on a little-endian machine.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&h[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&h[at], &v, 2); };
  std::memcpy(&h[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data. The sum is
  // unsigned, so even a claim of 0x7FFFFFF0 fits.
  put32(4, 36 + dataBytes);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, static_cast<uint16_t>(channels));
  put32(24, static_cast<uint32_t>(rate));
  // Bytes per second and, below, bytes per frame: 16000 Hz mono gives 32000 and 2.
  put32(28, static_cast<uint32_t>(rate * channels * 2));
  put16(32, static_cast<uint16_t>(channels * 2));
  put16(34, 16);
  std::memcpy(&h[36], "data", 4);
  put32(40, dataBytes);
  return h;
}

std::string SineBytes(int rate, int64_t frames) {
  TempDir tmp;
  vltest::MakeSinePcm(tmp.file("s.pcm"), rate, {1000.0}, frames);
  // The file is read into the return value before tmp is destroyed.
  return vltest::ReadFile(tmp.file("s.pcm"));
}

// One input together with what the decoder and the probe must each say about it. The two answers
// are separate because they can differ: a bare WAV header has no audio to decode, yet it probes as
// 0 seconds.
struct BadCase {
  const char* name;
  // Writes the input at `path` (a file named with the extension the case wants).
  std::function<std::string(const TempDir& dir)> make;
  bool decodes;          // something readable is in there
  double minSeconds;     // when it decodes: at least this much audio
  double maxSeconds;     // ... and at most this much
  int64_t probeSeconds;  // the probe's answer; -1 for a failed probe
};

// Test listings show the case name, not the bytes of the record.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The list is built when the tests are registered, but each make function runs inside its own
// test, so the files go into that test's folder.
std::vector<BadCase> Cases() {
  return {
      {"empty_file",
       [](const TempDir& d) {
         vltest::WriteFile(d.file("e.mp3"), "");
         return d.file("e.mp3");
       },
       false, 0, 0, -1},
      {"text_named_mp3",
       [](const TempDir& d) {
         vltest::WriteFile(d.file("t.mp3"), std::string(4000, 'x') + "\nhello, this is text\n");
         return d.file("t.mp3");
       },
       false, 0, 0, -1},
      {"playlist_named_mp3",
       [](const TempDir& d) {
         // The entries point to a local file and a loopback address. The expected result is a
         // refusal of the whole input, with no entry taken as audio.
         vltest::WriteFile(d.file("p.mp3"), "#EXTM3U\n#EXTINF:1,x\nfile:///etc/passwd\nhttp://127.0.0.1:9/a.mp3\n");
         return d.file("p.mp3");
       },
       false, 0, 0, -1},
      {"hls_playlist_named_mp3",
       [](const TempDir& d) {
         // The segment is a real, playable MP3, so a decode that succeeds would show that the
         // playlist had been followed.
         std::string seg = Mp3(d, 1.0);
         vltest::WriteFile(d.file("h.mp3"),
                           "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\n" + seg + "\n#EXT-X-ENDLIST\n");
         return d.file("h.mp3");
       },
       false, 0, 0, -1},
      {"flac_named_wav",
       [](const TempDir& d) {
         // sox picks the format from the extension, so the file is written as .flac first and
         // renamed afterwards. The content stays FLAC under a .wav name.
         vltest::MakeSineWav(d.file("f.flac"), 16000, 1, 1.0);
         std::rename(d.file("f.flac").c_str(), d.file("f.wav").c_str());
         return d.file("f.wav");
       },
       false, 0, 0, -1},
      {"random_bytes_wav",
       [](const TempDir& d) {
         std::string junk(20000, '\0');
         // Plain arithmetic on the index gives the same junk on every run, so a failure can be
         // repeated.
         for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 2654435761u) >> 13);
         vltest::WriteFile(d.file("r.wav"), junk);
         return d.file("r.wav");
       },
       false, 0, 0, -1},
      {"wav_header_only",
       [](const TempDir& d) {
         vltest::WriteFile(d.file("h.wav"), WavHeader(16000, 1, 0));
         return d.file("h.wav");
       },
       false, 0, 0, 0},
      {"wav_data_size_beyond_file",
       [](const TempDir& d) {
         // The header claims almost 2 GiB, but 24000 frames follow, which is 1.5 s at 16000 Hz.
         // Both answers must come from the real size; the probe gives whole seconds, here 1.
         vltest::WriteFile(d.file("big.wav"), WavHeader(16000, 1, 0x7FFFFFF0u) + SineBytes(16000, 24000));
         return d.file("big.wav");
       },
       true, 1.499, 1.501, 1},
      {"wav_truncated_mid_data",
       [](const TempDir& d) {
         vltest::MakeSineWav(d.file("w.wav"), 16000, 1, 3.0);
         std::string bytes = vltest::ReadFile(d.file("w.wav"));
         // Three seconds are 96000 data bytes. Half of the 96044-byte file plus one is 48023
         // bytes, which leaves 47979 after the header: 23989 whole samples, or just under 1.5 s,
         // and one stray byte.
         vltest::WriteFile(d.file("w.wav"), bytes.substr(0, bytes.size() / 2 + 1));
         return d.file("w.wav");
       },
       true, 1.45, 1.5, 1},
      {"mp3_truncated",
       [](const TempDir& d) {
         std::string mp3 = Mp3(d, 3.0);
         std::string bytes = vltest::ReadFile(mp3);
         // The cut falls at about 1.5 s and most likely inside an MP3 frame, so the bounds leave
         // room for the frames lost or padded around it.
         vltest::WriteFile(mp3, bytes.substr(0, bytes.size() / 2));
         return mp3;
       },
       true, 1.3, 1.7, 1},
      {"mp3_garbage_in_the_middle",
       [](const TempDir& d) {
         std::string mp3 = Mp3(d, 3.0);
         std::string bytes = vltest::ReadFile(mp3);
         // The 3000 bytes are overwritten in place from about the first second on, so the file
         // keeps its length. They hold roughly 0.19 s of audio; the lower bound of 2.5 s requires
         // the decoder to find the frames after them.
         for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 3000; ++i) bytes[i] = static_cast<char>(i * 7);
         vltest::WriteFile(mp3, bytes);
         return mp3;
       },
       true, 2.5, 3.01, 2},
      {"mp3_rate_and_layout_change_midway",
       [](const TempDir& d) {
         // Two MP3 files back to back: 44.1 kHz stereo, then 22.05 kHz mono.
         // The decoder switches parameters; the output keeps the first ones.
         std::string a = d.file("a.wav"), b = d.file("b.wav"), am = d.file("a.mp3"), bm = d.file("b.mp3");
         vltest::MakeSineWav(a, 44100, 2, 1.0);
         vltest::MakeSineWav(b, 22050, 1, 1.0);
         // The -t option leaves out lame's information frame, which would otherwise give a frame
         // count for the first half alone.
         vltest::MustRun({"lame", "--quiet", "-t", "-b", "128", a, am});
         vltest::MustRun({"lame", "--quiet", "-t", "-b", "64", b, bm});
         vltest::WriteFile(d.file("ab.mp3"), vltest::ReadFile(am) + vltest::ReadFile(bm));
         return d.file("ab.mp3");
       },
       true, 1.95, 2.15, 2},
      {"mp3_claiming_ten_hours",
       [](const TempDir& d) {
         // The information frame's frame count says 10 hours of audio.
         std::string mp3 = Mp3(d, 1.0);
         std::string bytes = vltest::ReadFile(mp3);
         // lame marks the information frame of a constant-bitrate file with "Info".
         size_t tag = bytes.find("Info");
         // A function that returns a value cannot use ASSERT, so the check is an EXPECT followed
         // by an early return.
         EXPECT_NE(tag, std::string::npos);
         if (tag == std::string::npos) return mp3;
         // An MPEG-1 Layer III frame holds 1152 samples, so ten hours at 44100 Hz are 1378125
         // frames. The product 1587600000 still fits in 32 unsigned bits.
         uint32_t frames = 10u * 3600 * 44100 / 1152;
         const unsigned char be[4] = {static_cast<unsigned char>(frames >> 24),
                                      static_cast<unsigned char>(frames >> 16), static_cast<unsigned char>(frames >> 8),
                                      static_cast<unsigned char>(frames)};
         // Four bytes of tag name and four of flags come before the frame count, which is stored
         // big-endian.
         std::memcpy(&bytes[tag + 8], be, 4);
         vltest::WriteFile(mp3, bytes);
         // Confirms that ffprobe believes the changed count; otherwise the case would pass without
         // testing anything.
         EXPECT_GT(std::stod(vltest::Probe(mp3)["format_duration"]), 3600) << "the lie did not take";
         return mp3;
       },
       true, 0.99, 1.1, 1},
  };
}

class AudioBadInput : public ::testing::TestWithParam<BadCase> {};

// Builds the input, decodes it to a file, then probes the same input. The two answers are checked
// independently, each against its own fields in the case.
TEST_P(AudioBadInput, DecodesWhatIsReadableAndReportsTheRest) {
  const BadCase& c = GetParam();
  TempDir dir;
  std::string input = c.make(dir);
  // A failed MustRun inside make ends just that helper, so the test has to stop here itself.
  if (HasFatalFailure()) return;
  std::string pcm = dir.file("out.pcm");
  vl::AudioConverter conv;
  vl::FileItem item = conv.DecodeToPcm(input, pcm, true);
  EXPECT_EQ(item.decoded, c.decodes);
  if (c.decodes) {
    double seconds = static_cast<double>(item.totalSamples) / item.sampleRate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    // totalSamples counts frames, not single values, so the file size is that count times the
    // channels times 2 bytes.
    EXPECT_EQ(vl::RegularFileBytes(pcm), item.totalSamples * item.channels * 2);
    // The tone is still the tone at the end, whatever happened on the way.
    auto chan = vltest::Channel(vltest::ReadPcm(pcm), item.channels, 0);
    // Takes the last quarter or the last half second, whichever is shorter: for 24000 samples at
    // 16000 Hz that is 6000, not 8000. The minimum also keeps the start iterator inside the
    // vector.
    std::vector<double> tail(chan.end() - std::min<size_t>(chan.size() / 4, item.sampleRate / 2), chan.end());
    EXPECT_NEAR(vltest::PeakFrequency(tail, item.sampleRate), 1000.0, 5.0);
  } else {
    EXPECT_EQ(item.totalSamples, 0);
    // A failed decode must still hand back a usable format, 16000 Hz mono, instead of zeros a
    // caller might divide by.
    EXPECT_EQ(item.sampleRate, 16000);
    EXPECT_EQ(item.channels, 1);
    EXPECT_EQ(vl::RegularFileBytes(pcm), -1) << "a failed decode left its output";
  }
  // No case expects -7, so a probe that reports success without storing a result fails the
  // comparison.
  int64_t seconds = -7;
  bool probed = vl::ProbeAudioDuration(input, &seconds);
  EXPECT_EQ(probed, c.probeSeconds >= 0);
  if (probed) {
    EXPECT_EQ(seconds, c.probeSeconds);
  }
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, AudioBadInput, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(AudioBadInput, MissingFilesAndFolders) {
  TempDir dir;
  vl::AudioConverter conv;
  // A missing file, a folder and an empty path must be refused by each entry point.
  for (const std::string& path : {dir.file("none.mp3"), dir.path(), std::string()}) {
    EXPECT_FALSE(conv.DecodeToPcm(path, dir.file("o.pcm"), false).decoded) << path;
    EXPECT_FALSE(vl::ProbeAudioDuration(path, nullptr)) << path;
    EXPECT_FALSE(vl::ResamplePcm(path, dir.file("r.pcm"), 44100, 16000, 2)) << path;
    EXPECT_FALSE(vl::ConvertPcm(path, 16000, 2, 1, dir.file("c.pcm"), 16000, 1, 1)) << path;
  }
  // The output names all end in .pcm, so this one search after the loop covers the three writing
  // steps for all three paths.
  EXPECT_TRUE(vltest::FilesContaining(dir.path(), ".pcm").empty());
}

TEST(AudioBadInput, EmptyPcmMakesNoOutput) {
  TempDir dir;
  std::string pcm = dir.file("empty.pcm");
  vltest::WriteFile(pcm, "");
  vl::AudioConverter conv;
  vl::FileItem item = vl::BlankItem();
  EXPECT_FALSE(conv.EncodeWav(item, pcm, dir.file("o.wav"), 2, true));
  EXPECT_FALSE(conv.EncodeMp3(item, pcm, dir.file("o.mp3"), 0, 8256, 5, true));
  EXPECT_FALSE(conv.EncodeAmr(item, pcm, dir.file("o.amr"), 8256, true));
  EXPECT_FALSE(vl::ResamplePcm(pcm, dir.file("r.pcm"), 16000, 8000, 1));
  EXPECT_FALSE(vl::ConvertPcm(pcm, 16000, 1, 1, dir.file("c.pcm"), 16000, 1, 1));
  // One byte is less than a frame: still nothing to encode.
  vltest::WriteFile(pcm, "x");
  EXPECT_FALSE(conv.EncodeMp3(item, pcm, dir.file("o.mp3"), 0, 8256, 5, true));
  EXPECT_FALSE(conv.EncodeWav(item, pcm, dir.file("o.wav"), 2, true));
  EXPECT_EQ(vltest::FilesContaining(dir.path(), "o.").size(), 0u);
  // The encoders put intermediate files beside their input, which is this folder, so one left
  // behind would show up here.
  EXPECT_TRUE(vltest::FilesContaining(dir.path(), "_convert").empty());
}

TEST(AudioBadInput, BadArgumentsAreRefused) {
  TempDir dir;
  std::string pcm = dir.file("in.pcm");
  vltest::MakeSinePcm(pcm, 16000, {1000.0}, 1600);
  // Each row spoils one value and keeps the other two plausible, so a refusal can be traced to
  // that value: zero, negative, or far too large.
  struct {
    int inRate, outRate, channels;
  } resample[] = {{0, 16000, 1},       {16000, 0, 1},          {16000, 8000, 0},      {-1, 8000, 1},
                  {16000, 8000, 1000}, {2000000000, 16000, 1}, {16000, 2000000000, 1}};
  for (const auto& r : resample) EXPECT_FALSE(vl::ResamplePcm(pcm, dir.file("r.pcm"), r.inRate, r.outRate, r.channels));
  EXPECT_FALSE(vl::ConvertPcm(pcm, 16000, 1, 99, dir.file("c.pcm"), 16000, 1, 1));
  EXPECT_FALSE(vl::ConvertPcm(pcm, 16000, 1, 1, dir.file("c.pcm"), 16000, 0, 1));
  EXPECT_FALSE(vl::ConvertPcm(pcm, 2000000000, 1, 1, dir.file("c.pcm"), 16000, 1, 1));
  vl::AudioConverter conv;
  vl::FileItem item = vl::BlankItem();
  // The PCM file itself is good; the zero rate in the item is the one thing that can make the
  // encoders refuse.
  item.sampleRate = 0;
  EXPECT_FALSE(conv.EncodeMp3(item, pcm, dir.file("o.mp3"), 0, 160, 5, false));
  EXPECT_FALSE(conv.EncodeWav(item, pcm, dir.file("o.wav"), 2, false));
  EXPECT_FALSE(conv.EncodeAmr(item, pcm, dir.file("o.amr"), 160, false));
  // The one match is the input itself, so neither r.pcm nor c.pcm was created.
  EXPECT_EQ(vltest::FilesContaining(dir.path(), ".pcm").size(), 1u);
  EXPECT_EQ(vltest::FilesContaining(dir.path(), "o.").size(), 0u);
}

// Every step writing into a folder that does not exist, and onto a device
// that answers every write with "no space left".
TEST(AudioBadOutput, UnwritableFolderAndFullDisk) {
  TempDir dir;
  std::string wav = dir.file("in.wav"), pcm = dir.file("in.pcm");
  vltest::MakeSineWav(wav, 16000, 1, 2.0);
  vltest::MakeSinePcm(pcm, 16000, {1000.0}, 32000);
  vl::AudioConverter conv;
  vl::FileItem item = vl::BlankItem();
  // The device is a Linux feature, so its half of the test is left out where it is missing or not
  // writable.
  const bool haveFull = access("/dev/full", W_OK) == 0;
  for (const std::string& target : {dir.file("no/such/folder/out"), std::string("/dev/full")}) {
    if (target == "/dev/full" && !haveFull) continue;
    SCOPED_TRACE(target);
    EXPECT_FALSE(conv.DecodeToPcm(wav, target, false).decoded);
    EXPECT_FALSE(vl::ResamplePcm(pcm, target, 16000, 8000, 1));
    // Equal rates need no conversion, so this call checks that a plain pass-through reports write
    // errors as well.
    EXPECT_FALSE(vl::ResamplePcm(pcm, target, 16000, 16000, 1));
    EXPECT_FALSE(vl::ConvertPcm(pcm, 16000, 1, 1, target, 16000, 1, 1));
    EXPECT_FALSE(conv.EncodeMp3(item, pcm, target, 0, 8256, 5, false));
    EXPECT_FALSE(conv.EncodeAmr(item, pcm, target, 8256, false));
    EXPECT_FALSE(conv.EncodeWav(item, pcm, target, 2, false));
  }
  if (haveFull) {
    // Removing a failed output by its path would delete the device node itself when the tests run
    // as root.
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device must survive a failed write";
  }
  EXPECT_TRUE(vltest::FilesContaining(dir.path(), "_convert").empty());
}

}  // namespace
