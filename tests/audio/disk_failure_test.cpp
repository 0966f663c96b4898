// Every audio step that writes says why it failed: a full disk is named as
// full (with its folder), a read-only disk as read-only, and no part of the
// output stays behind. The disks are small tmpfs mounts of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include <functional>
#include <string>

#include "audio/audio_converter.h"
#include "audio/convert_pcm.h"
#include "audio/output_dispatch.h"
#include "audio/resample_pcm.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/common/small_disk.h"
#include "tests/common/test_support.h"
#include "tests/support/unprivileged.h"

namespace {

using vltest::SmallDisk;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// Long enough that each output outgrows the 16 KiB disk. The raw PCM is 5292000 bytes, and even
// AMR at its lowest speech mode takes 1500 frames of 13 bytes, or 19500.
constexpr double kSeconds = 30;

// The source files shared by the steps of one test. The folder is declared before the paths, so it
// exists when the constructor body fills them in and is destroyed after them.
struct Inputs {
  vltest::TempDir dir;
  std::string wav, pcm, text;
  Inputs() {
    wav = dir.file("tone.wav");
    pcm = dir.file("tone.pcm");
    text = dir.file("words.txt");
    vltest::MakeSineWav(wav, kRate, kChannels, kSeconds);
    vltest::MakeSinePcm(pcm, kRate, {440.0, 880.0}, static_cast<int64_t>(kRate * kSeconds));
    vltest::WriteFile(text, std::string(200000, 'w'));
  }
};

// Describes the headerless tone.pcm; the rate and channel count must match what Inputs wrote.
vl::FileItem PcmItem() {
  vl::FileItem item;
  item.sampleRate = kRate;
  item.channels = kChannels;
  item.bitsPerSample = 16;
  return item;
}

// Gives every writing step the same shape, input in and status out, so one loop can check them
// all.
struct Step {
  const char* name;
  std::function<vl::AudioStatus(const Inputs&, const std::string& out)> run;
};

// Built on first use and shared by the steps. The stop test makes its own converter, so its stop
// check does not reach this one.
const vl::AudioConverter& Converter() {
  static vl::AudioConverter converter;
  return converter;
}

const Step kSteps[] = {
    {"decode",
     [](const Inputs& in, const std::string& out) {
       // The decoder returns the item, so its status comes back through the last argument.
       vl::AudioStatus status;
       Converter().DecodeToPcm(in.wav, out, false, &status);
       return status;
     }},
    {"resample", [](const Inputs& in, const std::string& out) { return vl::ResamplePcm(in.pcm, out, kRate, 16000, 2); }},
    {"mix down", [](const Inputs& in, const std::string& out) { return vl::ConvertPcm(in.pcm, kRate, 2, 1, out, kRate, 1, 1); }},
    {"mp3", [](const Inputs& in, const std::string& out) { return Converter().EncodeMp3(PcmItem(), in.pcm, out, 0, 128, 5, false); }},
    {"wav", [](const Inputs& in, const std::string& out) { return Converter().EncodeWav(PcmItem(), in.pcm, out, 2, false); }},
    {"amr", [](const Inputs& in, const std::string& out) { return Converter().EncodeAmr(PcmItem(), in.pcm, out, 12, false); }},
    {"text copy", [](const Inputs& in, const std::string& out) { return vl::CopyTextFile(in.text, out); }},
};

TEST(AudioDiskFailures, AFullDiskIsNamedAsFullAndNothingIsLeft) {
  Inputs in;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    // Each step gets a new, empty disk, so what one step wrote cannot fill it up for the next.
    SmallDisk disk(16 * 1024);
    VL_NEED_SMALL_DISK(disk);
    const vl::AudioStatus status = step.run(in, disk.file("out.bin"));
    EXPECT_FALSE(status.ok());
    // The reason must name the mounted folder, not the output file, so the user learns which disk
    // to clear.
    EXPECT_EQ(status.reason(), "the disk holding " + disk.path() + " is full");
    EXPECT_TRUE(vltest::FilesIn(disk.path()).empty()) << "no part of the output stays";
  }
}

TEST(AudioDiskFailures, AReadOnlyDiskIsNamedAsReadOnly) {
  Inputs in;
  // Nothing can be stored on this disk, so one mount serves all the steps.
  SmallDisk disk(16 * 1024, true);
  VL_NEED_SMALL_DISK(disk);
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    const vl::AudioStatus status = step.run(in, disk.file("out.bin"));
    EXPECT_EQ(status.reason(), "the disk holding " + disk.path() + " is read-only");
  }
}

// Root writes anywhere; the permission check runs as another user.
TEST(AudioDiskFailures, AFolderWithoutWritePermissionIsNamed) {
  Inputs in;
  vltest::TempDir locked;
  // Mode 0555 lets others list and enter the folder but not create files in it.
  chmod(locked.path().c_str(), 0555);
  chmod(in.dir.path().c_str(), 0777);  // the encoders' own intermediates go beside the input
  chmod(in.wav.c_str(), 0644);
  chmod(in.pcm.c_str(), 0644);
  chmod(in.text.c_str(), 0644);
  const auto result = vltest::RunUnprivileged([&] {
    for (const Step& step : kSteps) {
      const vl::AudioStatus status = step.run(in, locked.file("out.bin"));
      // The first step with a different reason ends the run; its name and reason go to stderr,
      // since the result alone does not say which step it was.
      if (status.reason() != locked.path() + " is not writable (permission denied)") {
        std::fprintf(stderr, "%s: %s\n", step.name, status.reason().c_str());
        return false;
      }
    }
    return true;
  });
  // The rights are restored before the skip below, which returns from the test and would leave the
  // folder locked.
  chmod(locked.path().c_str(), 0700);
  if (result == vltest::UnprivilegedResult::kUnavailable) GTEST_SKIP() << "no unprivileged user to write as";
  EXPECT_EQ(result, vltest::UnprivilegedResult::kPassed);
}

// A stop request ends a decode or an encode at its next block, with the
// reason kAudioStopped and nothing left behind.
TEST(AudioStops, TheDecoderAndEveryEncoderStopWithoutOutput) {
  Inputs in;
  vl::AudioConverter converter;
  // The converter is given a pointer to this function object, so the object has to stay alive
  // until the check is cleared.
  const std::function<bool()> stop = [] { return true; };
  converter.SetStopCheck(&stop);
  vltest::TempDir outDir;
  const std::string out = outDir.file("out.bin");
  vl::AudioStatus decoded;
  converter.DecodeToPcm(in.wav, out, false, &decoded);
  // The calls run in the order listed and share one output path. The folder is checked after the
  // last one, so a file left by any of them is found.
  const vl::AudioStatus results[] = {
      decoded,
      converter.EncodeMp3(PcmItem(), in.pcm, out, 0, 128, 5, false),
      converter.EncodeWav(PcmItem(), in.pcm, out, 2, false),
      converter.EncodeAmr(PcmItem(), in.pcm, out, 12, false),
  };
  for (const vl::AudioStatus& r : results) EXPECT_EQ(r.reason(), vl::kAudioStopped);
  EXPECT_TRUE(vltest::FilesIn(outDir.path()).empty());
  converter.SetStopCheck(nullptr);
  // The same converter must work again once the check is cleared, which shows that a stop is not
  // remembered.
  EXPECT_TRUE(converter.EncodeWav(PcmItem(), in.pcm, out, 2, false).ok()) << "without a stop it runs";
}

// Covers three kinds of bad source: a missing path, text under an .mp3 name, and a folder. Each
// needs its own wording, because the remedy differs.
TEST(AudioDiskFailures, UnreadableInputsNameTheFile) {
  vltest::TempDir dir;
  const std::string notAudio = dir.file("words.mp3");
  vltest::WriteFile(notAudio, "these are words, not audio");
  struct Case {
    std::string source, says;
  } cases[] = {
      {dir.file("missing.wav"), dir.file("missing.wav") + " does not exist"},
      {notAudio, notAudio + " is not a readable mp3, wav or amr recording"},
      {dir.path(), dir.path() + " is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    vl::AudioStatus status;
    const vl::FileItem item = Converter().DecodeToPcm(c.source, dir.file("out.pcm"), false, &status);
    EXPECT_FALSE(item.decoded);
    EXPECT_EQ(status.reason(), c.says);
  }
  // The resampler reads raw PCM without the decoder, so its message for a missing file is checked
  // separately.
  EXPECT_EQ(vl::ResamplePcm(dir.file("missing.pcm"), dir.file("o.pcm"), 8000, 16000, 1).reason(),
            dir.file("missing.pcm") + " does not exist");
}

}  // namespace
