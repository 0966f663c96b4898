// Prints realtime factors (audio seconds per CPU second) of the local
// engine and of the command-line programs on the same input:
//   synthesis:   in-process espeak-ng + soxr + LAME  vs  `espeak-ng -w` then `lame`
//   recognition: LocalRecognizer (model loaded once) vs `pocketsphinx_continuous -infile`
// Usage: local_engine_bench [repetitions]
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/local/local_recognizer.h"
#include "engine/local/local_synthesizer.h"
#include "engine/local/synthesis_params.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so the children
// inherit the bench's environment.
extern char** environ;

namespace {

// Counts the calling thread only: time spent waiting, in child processes or on other threads does
// not show up in a difference of two readings.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Runs the program (PATH lookup, no shell, output discarded); returns the
// child's user + system CPU seconds, or -1 when it failed.
double RunCpuSeconds(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // argv needs writable char pointers, which the const arguments cannot give. The pointers lead
  // into these strings, so the copy must stay unchanged until the spawn has returned.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens happen in the child only, so the bench's own output still gets printed.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1.0;
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, so earlier runs do not leak into the figure. Death
  // by a signal and a nonzero exit status both count as failure.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1.0;
  auto secs = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

// Returns the samples interleaved if there are several channels. When the file cannot be opened
// the result is empty and *rate keeps its old value, so callers set it to 0 beforehand.
std::vector<int16_t> ReadWav(const std::string& path, int* rate) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<int16_t> s(static_cast<size_t>(info.frames * info.channels));
  // Shrinks to the number of samples really read, which may be below what the header announced.
  s.resize(static_cast<size_t>(sf_read_short(f, s.data(), static_cast<sf_count_t>(s.size()))));
  sf_close(f);
  *rate = info.samplerate;
  return s;
}

bool WriteWav16k(const std::string& path, const std::vector<int16_t>& samples) {
  SF_INFO info{};
  info.samplerate = 16000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  sf_count_t n = sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
  // A short write counts as failure, so no truncated input gets timed.
  return n == static_cast<sf_count_t>(samples.size());
}

const char* kTexts[] = {
    "The local speech engine turns text into speech without any account or network. "
    "It reads each segment with espeak-ng, converts the sound to sixteen kilohertz and encodes it as MP3.",
    "今天天气很好，我们一起去公园散步吧。本地语音引擎不需要账号，也不需要网络，就可以把文字转换成语音。",
};

// Sums CPU time and audio over all texts and repetitions and divides once at the end, so longer
// texts weigh more than short ones. The first failure ends the benchmark without a result line.
void BenchSynthesis(int reps, const std::string& tmp) {
  double oursCpu = 0, oursAudio = 0, cliCpu = 0, cliAudio = 0;
  for (int r = 0; r < reps; ++r) {
    for (const char* text : kTexts) {
      vl::EspeakVoiceSettings voice;
      std::string why;
      vl::MapSynthesisFields({"1", "5", "5", "5"}, text, &voice, &why);
      double t0 = ThreadCpuSeconds();
      std::vector<int16_t> pcm;
      std::string mp3;
      bool ok = vl::SynthesizePcm16k(text, voice, &pcm);
      ok = ok && vl::SynthesizeMp3(text, voice, &mp3);  // the full reply path
      double t1 = ThreadCpuSeconds();
      if (!ok) {
        std::printf("synthesis failed\n");
        return;
      }
      // The PCM step ran twice (once alone, once inside the MP3 path): count
      // the audio twice so the ratio stays per unit of audio.
      oursCpu += t1 - t0;
      // 80000 samples are 5 s of sound and count as 10 s here.
      oursAudio += 2.0 * static_cast<double>(pcm.size()) / 16000.0;

      std::string wav = tmp + "/cli.wav", out = tmp + "/cli.mp3";
      // lame reads the WAV that espeak-ng has just written, so the two must run in this order. The
      // same file then gives the length of the audio.
      double c1 = RunCpuSeconds({"espeak-ng", "-v", vl::LanguageVoiceFor(text), "-s", "175", "-w", wav, text});
      double c2 = RunCpuSeconds({"lame", "--quiet", "-b", "32", "-m", "m", "--resample", "16", wav, out});
      int rate = 0;
      std::vector<int16_t> cliPcm = ReadWav(wav, &rate);
      // rate is still 0 if the WAV could not be opened, and the sum below divides by it.
      if (c1 < 0 || c2 < 0 || rate <= 0) {
        std::printf("espeak-ng or lame failed\n");
        return;
      }
      cliCpu += c1 + c2;
      cliAudio += static_cast<double>(cliPcm.size()) / rate;
    }
  }
  double ours = oursAudio / oursCpu, cli = cliAudio / cliCpu;
  std::printf("synthesis RTF (audio s per CPU s): local engine %.1f, espeak-ng -w + lame %.1f, ratio %.2f\n",
              ours, cli, ours / cli);
}

// Joins the clips into one long input and gives the same samples to both sides: in memory to the
// recognizer, as a WAV file to the program. The recognizer is built once before the loop, while
// the program loads its model again in each run.
void BenchRecognition(int reps, const std::string& tmp) {
  const std::string dir = "/usr/share/pocketsphinx/test/data/librivox/";
  const char* ids[] = {"0870", "0880", "0890", "0920", "0930"};
  std::vector<int16_t> all;
  for (const char* id : ids) {
    int rate = 0;
    // A clip that cannot be opened adds nothing; the benchmark gives up only when no clip yields
    // samples.
    std::vector<int16_t> s = ReadWav(dir + "sense_and_sensibility_01_austen_64kb-" + id + ".wav", &rate);
    all.insert(all.end(), s.begin(), s.end());
  }
  // Takes the joined samples as 16 kHz mono, the same format WriteWav16k puts in the header.
  double audio = static_cast<double>(all.size()) / 16000.0;
  std::string wav = tmp + "/all.wav", blip = tmp + "/blip.wav";
  // The blip is 1600 zero samples, 0.1 s of silence, so a run on it costs little more than the
  // program's start-up.
  if (all.empty() || !WriteWav16k(wav, all) || !WriteWav16k(blip, std::vector<int16_t>(1600, 0))) {
    std::printf("recognition input missing (pocketsphinx-testdata)\n");
    return;
  }
  double t0 = ThreadCpuSeconds();
  vl::LocalRecognizer recognizer;
  // The constructor has to stay between the two clock readings, since their difference is reported
  // as the model's load time.
  double load = ThreadCpuSeconds() - t0;
  if (!recognizer.ready()) {
    std::printf("model failed to load\n");
    return;
  }
  double oursCpu = 0, cliCpu = 0, cliStart = 0;
  for (int r = 0; r < reps; ++r) {
    std::string text;
    double a = ThreadCpuSeconds();
    recognizer.Recognize(all.data(), all.size(), &text);
    oursCpu += ThreadCpuSeconds() - a;
    cliCpu += RunCpuSeconds({"pocketsphinx_continuous", "-infile", wav});
    cliStart += RunCpuSeconds({"pocketsphinx_continuous", "-infile", blip});
  }
  double ours = reps * audio / oursCpu;
  double cli = reps * audio / cliCpu;
  // Takes the start-up out of the program's time. With 3 repetitions of 60 s, 30 CPU seconds in
  // total and 6 of them on the blip, the factor rises from 180 / 30 = 6 to 180 / 24 = 7.5.
  double cliNoLoad = reps * audio / (cliCpu - cliStart);
  std::printf("recognition of %.1f s: model load %.2f CPU s (once per decoder)\n", audio, load);
  std::printf("recognition RTF (audio s per CPU s, one core): local engine %.2f, "
              "pocketsphinx_continuous %.2f (ratio %.2f); without its start-up %.2f (ratio %.2f)\n",
              ours, cli, ours / cli, cliNoLoad, ours / cliNoLoad);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, which is raised to 1 so the loops run at least once
  // and the ratios have something to divide.
  int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // Must be a writable array, because mkdtemp replaces the X characters in place with the name it
  // made.
  char tmpl[] = "/tmp/vl-engine-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string tmp = tmpl;
  BenchSynthesis(reps, tmp);
  BenchRecognition(reps, tmp);
  // rmdir removes only an empty folder, so the files go first. After a benchmark that stopped
  // early some were never made; unlink then fails and the result is ignored.
  for (const char* f : {"/cli.wav", "/cli.mp3", "/all.wav", "/blip.wav"}) unlink((tmp + f).c_str());
  rmdir(tmp.c_str());
  return 0;
}
