/*
 * Makes audio inputs for tests and measures what comes out. sox or a sine loop writes the
 * fixtures, and ffprobe and ffmpeg supply reference values. On the measuring side, ReadPcm loads
 * samples, Channel picks one channel as doubles, Middle cuts off the edges, and PeakFrequency or
 * RmsDb turns the rest into a number. The functions share no state. A failing tool is a test
 * failure in MustRun, but an empty map from Probe and -1 from ReferenceFrames.
 */
#include "tests/audio/audio_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tests/common/test_support.h"

namespace vltest {

void MustRun(const std::vector<std::string>& argv) {
  std::string joined;
  for (const auto& a : argv) joined += a + " ";
  // ASSERT returns from this function alone, so a caller that must not go on has to check
  // HasFatalFailure itself.
  ASSERT_EQ(RunTool(argv), 0) << joined;
}

void MakeSineWav(const std::string& path, int rate, int channels, double seconds, int bits, bool floatSamples,
                 double freq) {
  std::vector<std::string> argv = {"sox", "-D", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels)};
  if (floatSamples) {
    argv.insert(argv.end(), {"-e", "floating-point", "-b", "32"});
  } else {
    // WAV stores 8-bit samples unsigned and wider integer samples signed.
    argv.insert(argv.end(), {"-e", bits == 8 ? "unsigned-integer" : "signed-integer", "-b", std::to_string(bits)});
  }
  argv.insert(argv.end(), {path, "synth", std::to_string(seconds), "sine", std::to_string(freq), "vol", "0.5"});
  MustRun(argv);
}

void MakeSinePcm(const std::string& path, int rate, const std::vector<double>& freqs, int64_t frames) {
  const size_t ch = freqs.size();
  std::string bytes(static_cast<size_t>(frames) * ch * 2, '\0');
  for (int64_t i = 0; i < frames; ++i) {
    for (size_t c = 0; c < ch; ++c) {
      double v = 0.5 * std::sin(2 * M_PI * freqs[c] * static_cast<double>(i) / rate);
      // The peak is 0.5 * 32767 = 16383.5, which rounds to 16384, so the cast cannot overflow.
      int16_t s = static_cast<int16_t>(std::lround(v * 32767));
      std::memcpy(&bytes[(static_cast<size_t>(i) * ch + c) * 2], &s, 2);
    }
  }
  WriteFile(path, bytes);
}

std::map<std::string, std::string> Probe(const std::string& path) {
  std::string out;
  std::map<std::string, std::string> kv;
  int rc = RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                    "stream=codec_name,sample_rate,channels,bit_rate,duration,sample_fmt:format=format_name,"
                    "nb_streams,duration,bit_rate",
                    "-of", "default=noprint_wrappers=1", path},
                   &out);
  if (rc != 0) return kv;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // With a duration in both sections, the stream's is kept as "duration" and the container's as
    // "format_duration"; a key found just in the format section keeps its plain name.
    std::string key = line.substr(0, eq);
    // Stream entries come first; keep them when the format repeats a key.
    if (kv.count(key) == 0)
      kv[key] = line.substr(eq + 1);
    else
      kv["format_" + key] = line.substr(eq + 1);
  }
  return kv;
}

int64_t ReferenceFrames(const std::string& path, int* rate) {
  auto info = Probe(path);
  if (info.count("sample_rate") == 0) return -1;
  *rate = std::stoi(info["sample_rate"]);
  std::string pcm;
  // Mixing to one channel makes each frame one 2-byte sample, so bytes / 2 is the frame count.
  if (RunTool({"ffmpeg", "-v", "error", "-i", path, "-ac", "1", "-f", "s16le", "-"}, &pcm) != 0) return -1;
  return static_cast<int64_t>(pcm.size() / 2);
}

std::vector<int16_t> ReadPcm(const std::string& path) {
  std::string bytes = ReadFile(path);
  // An odd last byte is dropped: 5 bytes give 2 samples.
  std::vector<int16_t> pcm(bytes.size() / 2);
  if (!pcm.empty()) std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
  return pcm;
}

std::vector<double> Channel(const std::vector<int16_t>& pcm, int channels, int channel) {
  std::vector<double> out;
  out.reserve(pcm.size() / channels + 1);
  for (size_t i = static_cast<size_t>(channel); i < pcm.size(); i += static_cast<size_t>(channels)) {
    out.push_back(pcm[i] / 32768.0);
  }
  return out;
}

namespace {

// Power at one frequency (Goertzel), with a Hann window.
double PowerAt(const std::vector<double>& x, int rate, double freq) {
  const double w = 2 * M_PI * freq / rate;
  const double coeff = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) {
    // The division needs at least two samples; PeakFrequency guarantees 16.
    double win = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1));
    double s = x[i] * win + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // The power is not normalised for length, so compare values from the same samples only.
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

}  // namespace

double PeakFrequency(const std::vector<double>& samples, int rate) {
  if (samples.size() < 16) return 0;
  // Coarse scan, then a fine one around the best coarse step.
  double best = 20, bestPower = -1;
  // At 16000 Hz this tries 20, 40 and so on up to 7960 Hz.
  for (double f = 20; f < rate / 2.0 - 20; f += 20) {
    double p = PowerAt(samples, rate, f);
    if (p > bestPower) {
      bestPower = p;
      best = f;
    }
  }
  double fine = best;
  // The 25 Hz reach covers the whole gap to both coarse neighbours. A fine step has to beat the
  // coarse power, or the coarse answer stands.
  for (double f = best - 25; f <= best + 25; f += 0.5) {
    double p = PowerAt(samples, rate, f);
    if (p > bestPower) {
      bestPower = p;
      fine = f;
    }
  }
  return fine;
}

double RmsDb(const std::vector<double>& samples) {
  if (samples.empty()) return -200;
  double sum = 0;
  for (double s : samples) sum += s * s;
  // The tiny term keeps log10 away from zero and puts digital silence at -200 dB, the same as no
  // samples.
  return 10 * std::log10(sum / static_cast<double>(samples.size()) + 1e-20);
}

std::vector<double> Middle(const std::vector<double>& samples, double edge) {
  // 1000 samples with an edge of 0.2 lose 200 at each end and keep 600.
  size_t cut = static_cast<size_t>(static_cast<double>(samples.size()) * edge);
  if (samples.size() <= 2 * cut) return {};
  return std::vector<double>(samples.begin() + static_cast<std::ptrdiff_t>(cut),
                             samples.end() - static_cast<std::ptrdiff_t>(cut));
}

std::vector<std::string> FilesContaining(const std::string& folder, const std::string& part) {
  std::vector<std::string> found;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (name.find(part) != std::string::npos) found.push_back(name);
  }
  return found;
}

}  // namespace vltest
