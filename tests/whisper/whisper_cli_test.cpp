// vocalith-cli with Whisper models from the models folder: English and
// Mandarin recordings become their words through the jobs (long ones cut
// at pauses), and without a Chinese model the refusal names the command
// that fetches one. The smallest model is pulled once per build tree into
// the folder the tests share; skipped with the reason when the hub cannot
// be reached.
#include <gtest/gtest.h>
#include <sched.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <cstdio>
#include <string>
#include <vector>

#include <json/json.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "cloud/json_fields.h"
#include "cloud/speech_client.h"
#include "engine/models/hub_address.h"
#include "engine/models/model_store.h"
#include "tests/cli/cli_process.h"
#include "tests/engine/child_process.h"
#include "tests/common/test_support.h"
#include "tests/whisper/whisper_test_util.h"

namespace {

using vltest::CliResult;
using vltest::TempDir;

// The store's folder with whisper-tiny installed; "" with *why, and
// *unreachable when the hub could not be reached (anything else is a fault).
std::string TinyStore(std::string* why, bool* unreachable) {
  const vl::ModelStore store(VL_TEST_MODELS_DIR, vl::HubEndpoint());
  if (!store.FindModel("whisper-tiny", nullptr).empty()) return VL_TEST_MODELS_DIR;
  const vl::PullResult r = store.Pull("whisper-tiny", nullptr, nullptr);
  if (r.ok()) return VL_TEST_MODELS_DIR;
  *why = r.reason;
  *unreachable = r.status == vl::DownloadStatus::kNetwork;
  return "";
}

#define REQUIRE_TINY_STORE(var)                                                               \
  std::string whyNot_;                                                                        \
  bool unreachable_ = false;                                                                  \
  const std::string var = TinyStore(&whyNot_, &unreachable_);                                 \
  if (var.empty() && !unreachable_) FAIL() << "whisper-tiny could not be pulled: " << whyNot_; \
  if (var.empty()) GTEST_SKIP() << "the model hub cannot be reached: " << whyNot_

std::string OutputText(const TempDir& out) {
  const std::vector<std::string> files = vltest::FilesIn(out.path());
  if (files.size() != 1) return "";
  return vltest::ReadFile(out.path() + "/" + files[0]);
}

CliResult Stt(const std::vector<std::string>& extra, const std::string& wav, const TempDir& out) {
  std::vector<std::string> args = {"stt", "--service", "local", "--out", out.path()};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(wav);
  return vltest::RunCli(args);
}

TEST(WhisperCli, LongEnglishRecordingCutAtPausesGivesItsWords) {
  REQUIRE_TINY_STORE(models);
  const std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_EQ(recs.size(), 5u) << "pocketsphinx-testdata is not installed";
  // Two rounds of the five: about 50 s, so two chunks at the least, and
  // words across the old fixed 10 s cuts.
  TempDir dir, out;
  std::vector<std::string> sox = {"sox"};
  std::string reference;
  for (int round = 0; round < 2; ++round)
    for (const vltest::Recording& r : recs) {
      sox.push_back(r.wav);
      reference += r.words + " ";
    }
  const std::string wav = dir.file("long.wav");
  sox.push_back(wav);
  ASSERT_EQ(vltest::RunTool(sox), 0);

  const CliResult r = Stt({"--models", models, "--language", "en"}, wav, out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Whisper whisper-tiny"), std::string::npos) << r.err;
  const std::string text = OutputText(out);
  const double wer = vltest::WordErrorRate({reference}, {text});
  std::printf("whisper-tiny WER through the job on 50 s: %.1f %%\n", wer);
  EXPECT_LE(wer, 10.0) << text;
}

TEST(WhisperCli, MandarinIsHeardByDefaultAndGivesTheCharacters) {
  REQUIRE_TINY_STORE(models);
  TempDir dir, out;
  const std::string text = "这个程序可以把文字转换成语音，也可以把语音转换成文字。";
  const std::string raw = dir.file("zh.wav"), wav = dir.file("chinese.wav");
  ASSERT_EQ(vltest::RunTool({"espeak-ng", "-v", "cmn-latn-pinyin", "-w", raw, text}), 0);
  ASSERT_EQ(vltest::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", raw, "-ac", "1", "-ar", "16000", wav}), 0);

  const CliResult r = Stt({"--models", models}, wav, out);  // no --language: the one heard
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string got = vltest::ToSimplified(OutputText(out));
  const double cer = vltest::CharErrorRate(text, got);
  std::printf("whisper-tiny CER through the job on synthesized Mandarin: %.1f %% (%s)\n", cer, got.c_str());
  // The tiny model is weak in Mandarin (40 % here, small reads it far
  // better); the bound and the words catch English output, a wrong script
  // or nothing at all.
  EXPECT_LE(cer, 50.0) << got;
  EXPECT_NE(got.find("语音"), std::string::npos) << got;
  EXPECT_NE(got.find("文字"), std::string::npos) << got;
}

TEST(WhisperCli, WithoutAChineseModelTheRefusalNamesThePull) {
  TempDir dir, out, empty;
  const std::string wav = dir.file("tone.wav");
  ASSERT_EQ(vltest::RunTool({"sox", "-D", "-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1", "sine", "440"}), 0);
  const CliResult zh = Stt({"--models", empty.path(), "--language", "zh"}, wav, out);
  EXPECT_EQ(zh.exitCode, 2);
  EXPECT_NE(zh.err.find("run: vocalith-cli models pull whisper-small"), std::string::npos) << zh.err;
  // English needs no model: pocketsphinx reads it, and it is the default.
  const CliResult en = Stt({"--models", empty.path()}, wav, out);
  EXPECT_EQ(en.exitCode, 0) << en.err;
  EXPECT_NE(en.err.find("pocketsphinx"), std::string::npos) << en.err;
}

// The value of a field in a JSON line (a string's quotes unescaped); ""
// when absent.
std::string JsonField(const std::string& line, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex("\"" + name + "\":(\"((?:[^\"\\\\]|\\\\.)*)\"|[0-9.]+)"))) return "";
  if (!m[2].matched) return m[1].str();
  return std::regex_replace(m[2].str(), std::regex("\\\\\""), "\"");
}

// The language a recording is read in: heard by default, with its
// probability; chosen with --language, with a warning when the recording
// surely sounds like another; any code a Whisper model knows; pocketsphinx
// reads English whatever is asked.
TEST(WhisperCli, LanguageHeardOrChosenAndAWrongChoiceWarned) {
  REQUIRE_TINY_STORE(models);
  const std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_EQ(recs.size(), 5u) << "pocketsphinx-testdata is not installed";
  TempDir dir, empty;
  const std::string english = recs[1].wav, raw = dir.file("zh.wav"), mandarin = dir.file("mandarin.wav");
  ASSERT_EQ(vltest::RunTool({"espeak-ng", "-v", "cmn-latn-pinyin", "-w", raw,
                             "今天的天气很好，我们一起去公园散步吧。"}), 0);
  ASSERT_EQ(vltest::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", raw, "-ac", "1", "-ar", "16000", mandarin}), 0);
  // Longer than one chunk: its language is found before the chunks are read.
  const std::string longEnglish = dir.file("long.wav");
  std::vector<std::string> sox = {"sox"};
  for (const vltest::Recording& r : recs) sox.push_back(r.wav);
  for (const vltest::Recording& r : recs) sox.push_back(r.wav);
  sox.push_back(longEnglish);
  ASSERT_EQ(vltest::RunTool(sox), 0);
  struct Case {
    const char* name;
    std::string wav, modelsFolder;
    std::vector<std::string> args;
    int exitCode;
    const char* language;  // in the JSON line; "" where none was heard (pocketsphinx)
    bool heard;            // with a probability
    const char* warning;   // a part of the warning; "" for none
  };
  const Case cases[] = {
      {"English, default", english, models, {}, 0, "en", true, ""},
      {"50 s of English, default", longEnglish, models, {}, 0, "en", true, ""},
      {"50 s of English, --language zh", longEnglish, models, {"--language", "zh"}, 0, "zh", false,
       "sounds like the language \"en\""},
      {"Mandarin, default", mandarin, models, {}, 0, "zh", true, ""},
      {"English, --language auto", english, models, {"--language", "auto"}, 0, "en", true, ""},
      {"English, --language en", english, models, {"--language", "en"}, 0, "en", false, ""},
      {"English, --language zh", english, models, {"--language", "zh"}, 0, "zh", false, "sounds like the language \"en\""},
      {"Mandarin, --language en", mandarin, models, {"--language", "en"}, 0, "en", false, "sounds like the language \"zh\""},
      {"English, --language de", english, models, {"--language", "de"}, 0, "de", false, "sounds like the language \"en\""},
      {"pocketsphinx, default", english, empty.path(), {}, 0, "", false, ""},
      {"pocketsphinx, --language auto", english, empty.path(), {"--language", "auto"}, 0, "", false, ""},
      {"Mandarin, pocketsphinx, default", mandarin, empty.path(), {}, 0, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    std::vector<std::string> args = {"--models", c.modelsFolder, "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = Stt(args, c.wav, out);
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(JsonField(r.out, "language"), c.language) << r.out;
    const std::string p = JsonField(r.out, "language_probability");
    if (c.heard) {
      EXPECT_GT(std::stod(p.empty() ? "0" : p), 0.5) << r.out;
    } else {
      EXPECT_TRUE(p.empty() || std::stod(p) == 0.0) << r.out;
    }
    const std::string warning = JsonField(r.out, "warning");
    if (*c.warning) {
      EXPECT_NE(warning.find(c.warning), std::string::npos) << r.out;
      EXPECT_NE(r.err.find("warning: "), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(warning, "") << r.out;
    }
  }
  // A code no model knows is a usage error; without --json the engine line
  // and the file's language line say what was used.
  TempDir out;
  const CliResult unknown = Stt({"--models", models, "--language", "xx"}, english, out);
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("no installed speech model knows the language \"xx\""), std::string::npos) << unknown.err;
  const CliResult plain = Stt({"--models", models}, english, out);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.err.find("for finding a recording's language"), std::string::npos) << plain.err;
  EXPECT_NE(plain.err.find(": en (heard, "), std::string::npos) << plain.err;
}

// --model names the Whisper model of one run. An installed one is used for
// the recording; one that is not installed, or a name that is no speech
// model, refuses the run with what to type, and never falls back to
// another installed model in silence.
TEST(WhisperCli, AModelChosenForTheRunIsUsedOrRefusedWithTheReason) {
  REQUIRE_TINY_STORE(models);
  const std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_FALSE(recs.empty()) << "pocketsphinx-testdata is not installed";
  struct Case {
    const char* model;
    int exitCode;
    const char* said;
  } cases[] = {
      {"whisper-tiny", 0, "Whisper whisper-tiny"},
      {"whisper-large-v3-turbo", 2, "models pull whisper-large-v3-turbo"},
      {"whisper-base", 2, "models pull whisper-base"},
      {"en_US-ljspeech-medium", 2, "is not a speech recognition model"},
      {"whisper-huge", 2, "the models are whisper-tiny, whisper-base, whisper-small, whisper-large-v3-turbo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    TempDir out;
    const CliResult r = Stt({"--models", models, "--language", "en", "--model", c.model}, recs[0].wav, out);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    if (c.exitCode != 0) {
      EXPECT_TRUE(vltest::FilesIn(out.path()).empty()) << "a refused run writes nothing";
      continue;
    }
    const double wer = vltest::WordErrorRate({recs[0].words}, {OutputText(out)});
    EXPECT_LE(wer, 25.0) << OutputText(out);
  }
}

// vocalith-speechd on a free loopback port; 0 when it did not start.
int StartSpeechd(vltest::ChildProcess& child, const std::string& models) {
  if (!child.Start({vltest::BinDir() + "/vocalith-speechd", "--backend", "local", "--models", models})) return 0;
  std::string first;
  if (!child.ReadLine(first, 120000)) return 0;
  std::smatch m;
  if (!std::regex_search(first, m, std::regex("^listening on 127\\.0\\.0\\.1:([0-9]+) "))) return 0;
  return std::stoi(m[1]);
}

TEST(WhisperSpeechd, ServesMandarinFromTheModelsFolderAndRefusesItWithoutOne) {
  REQUIRE_TINY_STORE(models);
  const std::vector<float> samples = vltest::SynthesizeMandarin("这个程序可以把文字转换成语音，也可以把语音转换成文字。");
  ASSERT_FALSE(samples.empty());
  const std::vector<unsigned char> pcm = vltest::Pcm16(samples);
  TempDir empty;
  struct Case {
    std::string models;
    bool served;
  } cases[] = {{models, true}, {empty.path(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.models);
    vltest::ChildProcess child;
    const int port = StartSpeechd(child, c.models);
    ASSERT_GT(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    // The service may think for many seconds on a busy machine: the client
    // waits minutes, so only a real failure ends the request.
    vl::TransportSettings patient;
    patient.connectTimeoutMs = 120000;
    patient.totalTimeoutMs = 300000;
    patient.uploadTotalTimeoutMs = 300000;
    patient.lowSpeedSeconds = 300;
    vl::SpeechClient client({"1", "key", "secret"}, {base + "/oauth/2.0/token", base + "/text2audio", base + "/server_api"},
                            patient);
    const Json::Value reply = client.Recognize(pcm.data(), pcm.size(), "pcm", 16000, {{"dev_pid", "1537"}});
    std::string text;
    if (c.served) {
      ASSERT_TRUE(vl::FirstResultText(reply, text)) << reply.toStyledString();
      const std::string simplified = vltest::ToSimplified(text);
      EXPECT_NE(simplified.find("语音"), std::string::npos) << simplified;
    } else {
      EXPECT_FALSE(vl::FirstResultText(reply, text));
      EXPECT_NE(reply.toStyledString().find("models pull whisper-small"), std::string::npos) << reply.toStyledString();
    }
    ASSERT_TRUE(child.Signal(SIGTERM));
    EXPECT_EQ(child.Wait(60000), 0);
  }
}

// Whisper runs two threads per recognizer: pinned to two CPUs, the default
// is one recognizer, and more are run with a warning that names the CPUs.
TEST(WhisperCli, RecognizersAreSizedFromTheCpusTheRunMayUse) {
  REQUIRE_TINY_STORE(models);
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::string cpus;
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) cpus += (taken++ ? "," : "") + std::to_string(cpu);
  if (taken < 2) GTEST_SKIP() << "fewer than two CPUs";
  TempDir dir, out;
  const std::string wav = dir.path() + "/tone.wav";
  ASSERT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1", "sine", "440"}), 0);
  struct Case {
    std::string jobs, warning;
  } cases[] = {
      {"", ""},
      {"2", "warning: 2 Whisper recognizers with 2 threads each share the 2 CPUs this program may use; it has "
            "room for 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("--jobs " + c.jobs);
    std::vector<std::string> args = {"-c", cpus, vltest::BinDir() + "/vocalith-cli", "stt", "--service", "local",
                                     "--models", models, "--language", "en", "--out", out.path()};
    if (!c.jobs.empty()) args.insert(args.end(), {"--jobs", c.jobs});
    args.push_back(wav);
    vltest::CliProcess cli(args, "/usr/bin/taskset");
    const CliResult r = cli.Wait(std::chrono::minutes(3));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (c.warning.empty())
      EXPECT_EQ(r.err.find("warning:"), std::string::npos) << r.err;
    else
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    for (const std::string& f : vltest::FilesIn(out.path())) std::remove((out.path() + "/" + f).c_str());
  }
}

struct Cue {
  long long start = 0, end = 0;  // milliseconds
  std::string text;
};

long long Ms(const std::string& h, const std::string& m, const std::string& s, const std::string& frac) {
  long long f = std::stoll(frac);
  if (frac.size() == 2) f *= 10;
  return ((std::stoll(h) * 60 + std::stoll(m)) * 60 + std::stoll(s)) * 1000 + f;
}

std::vector<Cue> ParseSrt(const std::string& srt) {
  std::vector<Cue> cues;
  const std::regex timing(R"((\d+):(\d\d):(\d\d),(\d{3}) --> (\d+):(\d\d):(\d\d),(\d{3}))");
  std::istringstream in(srt);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, timing)) continue;
    Cue c{Ms(m[1], m[2], m[3], m[4]), Ms(m[5], m[6], m[7], m[8]), ""};
    while (std::getline(in, line) && !line.empty()) c.text += (c.text.empty() ? "" : "\n") + line;
    cues.push_back(c);
  }
  return cues;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Characters(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// One recording written as srt, json, tsv and lrc with tight cue limits:
// every file parses, holds the same cues at the same times, the cues keep
// the limits and whole words, and the JSON's words lie inside their cues in
// order.
TEST(WhisperCli, TimedOutputsAgreeWithTheSubtitlesAndKeepTheLimits) {
  REQUIRE_TINY_STORE(models);
  const std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_EQ(recs.size(), 5u) << "pocketsphinx-testdata is not installed";
  TempDir dir;
  std::vector<std::string> sox = {"sox"};
  for (const vltest::Recording& r : recs) sox.push_back(r.wav);
  const std::string wav = dir.file("five.wav");
  sox.push_back(wav);
  ASSERT_EQ(vltest::RunTool(sox), 0);
  const double maxSeconds = 4;
  const size_t maxChars = 30;
  std::map<std::string, std::string> files;
  for (const char* format : {"srt", "json", "tsv", "lrc"}) {
    TempDir out;
    const CliResult r = Stt({"--models", models, "--language", "en", "--format", format, "--max-cue-seconds", "4",
                             "--max-line-chars", "30"},
                            wav, out);
    ASSERT_EQ(r.exitCode, 0) << format << ": " << r.err;
    const std::vector<std::string> names = vltest::FilesIn(out.path());
    ASSERT_EQ(names.size(), 1u) << format;
    EXPECT_EQ(names[0], std::string("five.") + format);
    files[format] = vltest::ReadFile(out.path() + "/" + names[0]);
    if (std::string(format) == "json") {
      EXPECT_EQ(vltest::RunTool({"python3", "-m", "json.tool", out.path() + "/" + names[0], dir.file("tool.json")}), 0)
          << files[format];
    }
  }
  const std::vector<Cue> cues = ParseSrt(files["srt"]);
  ASSERT_GT(cues.size(), 5u) << files["srt"];

  std::vector<std::string> cueWords;
  long long previousEnd = 0;
  for (const Cue& c : cues) {
    SCOPED_TRACE(c.text);
    EXPECT_GE(c.start, previousEnd);
    previousEnd = c.end;
    const std::vector<std::string> words = SplitWords(c.text);
    cueWords.insert(cueWords.end(), words.begin(), words.end());
    if (words.size() == 1) continue;  // a word alone may be as long as it is
    EXPECT_LE(c.end - c.start, static_cast<long long>(maxSeconds * 1000));
    const std::vector<std::string> lines = SplitLines(c.text);
    EXPECT_LE(lines.size(), 2u);
    for (const std::string& line : lines) EXPECT_LE(Characters(line), maxChars) << line;
  }

  // tsv: a header, then the srt's cues to the millisecond.
  std::istringstream tsv(files["tsv"]);
  std::string line;
  ASSERT_TRUE(std::getline(tsv, line));
  EXPECT_EQ(line, "start\tend\ttext");
  for (const Cue& c : cues) {
    ASSERT_TRUE(std::getline(tsv, line));
    std::string joined = c.text;
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    EXPECT_EQ(line, std::to_string(c.start) + "\t" + std::to_string(c.end) + "\t" + joined);
  }
  EXPECT_FALSE(std::getline(tsv, line)) << line;

  // lrc: every line "[mm:ss.xx]text"; the texts' times are the cues' starts
  // in hundredths.
  const std::regex lrcLine(R"(\[(\d{2,}):(\d\d)\.(\d\d)\](.*))");
  std::istringstream lrc(files["lrc"]);
  size_t next = 0;
  while (std::getline(lrc, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, lrcLine)) << line;
    if (m[4].str().empty()) continue;  // where the speech ends
    ASSERT_LT(next, cues.size()) << line;
    EXPECT_NEAR(static_cast<double>(Ms("0", m[1], m[2], m[3])), static_cast<double>(cues[next].start), 5.0) << line;
    ++next;
  }
  EXPECT_EQ(next, cues.size());

  // json: the words, in order, are the cues' words, each inside its cue.
  Json::Value root;
  std::string errors;
  std::istringstream json(files["json"]);
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), json, &root, &errors)) << errors;
  EXPECT_EQ(root["language"].asString(), "en");
  std::vector<std::string> jsonWords;
  double previous = 0;
  size_t cue = 0, inCue = 0;
  for (const Json::Value& segment : root["segments"]) {
    for (const Json::Value& w : segment["words"]) {
      SCOPED_TRACE(w.toStyledString());
      const double start = w["start"].asDouble(), end = w["end"].asDouble();
      EXPECT_GE(start, previous);
      EXPECT_GE(end, start);
      EXPECT_GE(start, segment["start"].asDouble());
      EXPECT_LE(end, segment["end"].asDouble());
      previous = end;
      jsonWords.push_back(w["word"].asString());
      // The cue that holds the word: the next one once this one is used up.
      while (cue < cues.size() && inCue >= SplitWords(cues[cue].text).size()) {
        ++cue;
        inCue = 0;
      }
      ASSERT_LT(cue, cues.size());
      ++inCue;
      EXPECT_GE(start * 1000 + 1, static_cast<double>(cues[cue].start));
      EXPECT_LE(end * 1000 - 1, static_cast<double>(cues[cue].end));
    }
  }
  EXPECT_EQ(jsonWords, cueWords);
}


// Mandarin subtitles are cut and counted by characters: narrow lines hold
// at most that many characters, with no spaces put between them, and the
// words in the JSON lie in order inside the recording.
TEST(WhisperCli, MandarinCuesCountCharacters) {
  REQUIRE_TINY_STORE(models);
  TempDir dir;
  const std::string text = "这个程序可以把文字转换成语音，也可以把语音转换成文字。";
  const std::string raw = dir.file("zh.wav"), wav = dir.file("chinese.wav");
  ASSERT_EQ(vltest::RunTool({"espeak-ng", "-v", "cmn-latn-pinyin", "-w", raw, text}), 0);
  ASSERT_EQ(vltest::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", raw, "-ac", "1", "-ar", "16000", wav}), 0);
  std::map<std::string, std::string> files;
  for (const char* format : {"srt", "json"}) {
    TempDir out;
    const CliResult r =
        Stt({"--models", models, "--language", "zh", "--format", format, "--max-line-chars", "8"}, wav, out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    files[format] = OutputText(out);
  }
  const std::vector<Cue> cues = ParseSrt(files["srt"]);
  ASSERT_FALSE(cues.empty()) << files["srt"];
  for (const Cue& c : cues) {
    for (const std::string& line : SplitLines(c.text)) {
      EXPECT_LE(Characters(line), 8u) << line;
      EXPECT_EQ(line.find(' '), std::string::npos) << line;
    }
    EXPECT_LE(SplitLines(c.text).size(), 2u) << c.text;
  }
  Json::Value root;
  std::string errors;
  std::istringstream json(files["json"]);
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), json, &root, &errors)) << errors;
  EXPECT_EQ(root["language"].asString(), "zh");
  double previous = 0;
  size_t words = 0;
  for (const Json::Value& segment : root["segments"]) {
    for (const Json::Value& w : segment["words"]) {
      EXPECT_GE(w["start"].asDouble(), previous) << w.toStyledString();
      previous = w["end"].asDouble();
      ++words;
    }
  }
  EXPECT_GT(words, 3u) << files["json"];
}

}  // namespace
