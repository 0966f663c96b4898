// The local engine's synthesis, from the service request to MP3 bytes,
// checked against espeak-ng's own program and decoded by ffmpeg.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/local/local_backend.h"
#include "engine/local/local_synthesizer.h"
#include "engine/local/synthesis_params.h"
#include "tests/common/test_support.h"
#include "tests/engine/local_backend_suite.h"
#include "tests/engine/local_test_util.h"
#include "tests/support/scoped_env.h"

namespace {

using vltest::DecodeWithFfmpeg;
using vltest::ErrNo;
using vltest::Rms;
using vltest::Seconds;
using vltest::SynthesisRequest;

// A speech floor: espeak-ng speech at default volume is in the thousands,
// digital silence is 0; this separates them with a wide margin.
constexpr double kRmsFloor = 300.0;

class LocalSynthesis : public vltest::LocalBackendSuite<0> {};

// Duration of espeak-ng's own rendering of the text, through its program.
double CliSeconds(const std::string& voice, int rate, const std::string& text) {
  vltest::TempDir dir;
  std::string wav = dir.file("cli.wav");
  if (vltest::RunTool({"espeak-ng", "-v", voice, "-s", std::to_string(rate), "-w", wav, text}) != 0)
    return -1.0;
  return Seconds(DecodeWithFfmpeg(vltest::ReadFile(wav)));
}

// Checks the first MP3 frame header: MPEG-2 layer III at 16 kHz, mono.
bool IsMp3At16kMono(const std::string& mp3) {
  for (size_t i = 0; i + 4 <= mp3.size(); ++i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(mp3[i + k]); };
    if (b(0) != 0xFF || (b(1) & 0xE0) != 0xE0) continue;
    bool mpeg2 = ((b(1) >> 3) & 3) == 2;
    bool layer3 = ((b(1) >> 1) & 3) == 1;
    bool rate16k = ((b(2) >> 2) & 3) == 2;  // MPEG-2 table: 22050, 24000, 16000
    bool mono = ((b(3) >> 6) & 3) == 3;
    return mpeg2 && layer3 && rate16k && mono;
  }
  return false;
}

TEST(LocalVoiceChoice, MandarinVoiceForHanTextOtherwiseEnglish) {
  struct Case {
    const char* text;
    const char* voice;
  } cases[] = {
      {"你好世界", "cmn-latn-pinyin"},
      {"hello world", "en"},
      {"hello 世界 123", "cmn-latn-pinyin"},
      {"", "en"},
      {"１２３ ，。", "en"},  // full-width digits and punctuation are not Han
      {"\xF0\xA0\x80\x80", "cmn-latn-pinyin"},  // U+20000, extension B
      {"\xE4\xBD", "en"},                         // cut multi-byte character
  };
  for (const Case& c : cases) EXPECT_EQ(vl::LanguageVoiceFor(c.text), c.voice) << c.text;
}

TEST(LocalVoiceChoice, ChosenVoiceGivesTonalMandarinPhonemes) {
  // The plain "cmn" voice spells digits and Latin letters as English; the
  // chosen voice must give Mandarin syllables with tone numbers.
  ASSERT_TRUE(vltest::HaveTool("espeak-ng"));
  std::string text = "你好世界123";
  std::string phonemes;
  ASSERT_EQ(vltest::RunTool({"espeak-ng", "-q", "-x", "-v", vl::LanguageVoiceFor(text), text},
                            &phonemes),
            0);
  EXPECT_EQ(phonemes.find("(en)"), std::string::npos) << phonemes;
  EXPECT_NE(phonemes.find("35"), std::string::npos) << phonemes;  // ni3 / ni2 contour
  EXPECT_NE(phonemes.find("51"), std::string::npos) << phonemes;  // fourth tone
}

TEST_F(LocalSynthesis, DurationCloseToEspeakProgramAndNotSilent) {
  ASSERT_TRUE(vltest::HaveTool("espeak-ng"));
  ASSERT_TRUE(vltest::HaveTool("ffmpeg"));
  struct Case {
    const char* name;
    const char* text;
    const char* spd;
    int cliRate;  // the rate the engine maps spd to, in words per minute
  } cases[] = {
      {"chinese", "今天天气很好，我们一起去公园散步吧。", "5", 175},
      {"english", "The quick brown fox jumps over the lazy dog near the river bank.", "5", 175},
      {"mixed", "我们明天用 Vocalith 转换 three 个文件。", "5", 175},
      {"english slow", "Speech synthesis should stay intelligible when slowed down.", "0", 80},
      {"chinese fast", "快速朗读也应该清楚可懂。", "9", 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // per 1: the plain language voice, as the program renders it.
    vl::ServiceReply reply = backend_->Synthesize(SynthesisRequest(token_, c.text, "1", c.spd));
    ASSERT_EQ(reply.status, 200);
    ASSERT_EQ(reply.contentType, "audio/mp3") << reply.body;
    EXPECT_TRUE(IsMp3At16kMono(reply.body));
    std::vector<int16_t> pcm = DecodeWithFfmpeg(reply.body);
    double ours = Seconds(pcm);
    double cli = CliSeconds(vl::LanguageVoiceFor(c.text), c.cliRate, c.text);
    ASSERT_GT(cli, 0.0);
    EXPECT_GT(ours, cli * 0.6) << "ours " << ours << " s, espeak-ng " << cli << " s";
    EXPECT_LT(ours, cli * 1.4) << "ours " << ours << " s, espeak-ng " << cli << " s";
    EXPECT_GT(Rms(pcm), kRmsFloor);
  }
}

TEST_F(LocalSynthesis, EveryLevelAndVoiceAccepted) {
  const std::string text = "测试 test";
  for (const char* per : {"0", "1", "3", "4"}) {
    vl::ServiceReply r = backend_->Synthesize(SynthesisRequest(token_, text, per));
    EXPECT_EQ(r.contentType, "audio/mp3") << "per " << per << ": " << r.body;
  }
  struct Levels {
    const char *spd, *pit, *vol;
  } levels[] = {{"0", "5", "5"}, {"9", "5", "5"}, {"5", "0", "5"},
                {"5", "9", "5"}, {"5", "5", "0"}, {"5", "5", "9"}, {"0", "0", "0"}, {"9", "9", "9"}};
  for (const Levels& l : levels) {
    SCOPED_TRACE(std::string("spd ") + l.spd + " pit " + l.pit + " vol " + l.vol);
    vl::ServiceReply r = backend_->Synthesize(SynthesisRequest(token_, text, "0", l.spd, l.pit, l.vol));
    ASSERT_EQ(r.contentType, "audio/mp3") << r.body;
    EXPECT_GT(Rms(DecodeWithFfmpeg(r.body)), kRmsFloor / 3);
  }
}

TEST_F(LocalSynthesis, LevelsMoveTheSpeechTheRightWay) {
  const std::string text = "Volume and speed must follow the sliders.";
  auto pcm = [&](const char* spd, const char* vol) {
    return DecodeWithFfmpeg(backend_->Synthesize(SynthesisRequest(token_, text, "1", spd, "5", vol)).body);
  };
  EXPECT_GT(Seconds(pcm("0", "5")), Seconds(pcm("5", "5")));
  EXPECT_GT(Seconds(pcm("5", "5")), Seconds(pcm("9", "5")));
  EXPECT_LT(Rms(pcm("5", "0")), Rms(pcm("5", "5")));
  EXPECT_LT(Rms(pcm("5", "5")), Rms(pcm("5", "9")));
}

TEST_F(LocalSynthesis, BadFieldsGetServiceErrorsNotAudio) {
  struct Case {
    const char* field;
    std::string value;
    int errNo;
  } cases[] = {
      {"spd", "10", 501}, {"spd", "-1", 501}, {"spd", "a", 501},  {"spd", "5.0", 501},
      {"spd", " 5", 501}, {"pit", "99", 501}, {"pit", "x", 501},  {"vol", "15", 501},
      {"vol", "٣", 501},  {"per", "2", 501},  {"per", "5", 501},  {"per", "01", 501},
      {"lan", "en", 501}, {"ctp", "2", 501},  {"aue", "9", 501},  {"tex", "", 501},
      {"tex", std::string(4096, 'a'), 501},    {"tex", "caf\xC3", 500},
      {"tex", "\xC0\xAF overlong", 500},       {"tex", "\xED\xA0\x80 surrogate", 500},
      {"tok", "", 502},   {"tok", "24.forged.2592000.0.local", 502},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value.substr(0, 20));
    vl::ServiceRequest req = SynthesisRequest(token_, "你好");
    req.params[c.field] = c.value;
    vl::ServiceReply r = backend_->Synthesize(req);
    EXPECT_EQ(r.contentType, "application/json");
    EXPECT_EQ(ErrNo(r), c.errNo) << r.body;
  }
}

TEST_F(LocalSynthesis, MissingVoiceFieldsTakeDefaults) {
  vl::ServiceRequest req = SynthesisRequest(token_, "defaults");
  for (const char* f : {"per", "spd", "pit", "vol", "lan", "ctp"}) req.params.erase(f);
  EXPECT_EQ(backend_->Synthesize(req).contentType, "audio/mp3");
}

TEST_F(LocalSynthesis, PunctuationOnlyGivesShortSilenceNotFailure) {
  vl::ServiceReply r = backend_->Synthesize(SynthesisRequest(token_, "。，！"));
  ASSERT_EQ(r.contentType, "audio/mp3") << r.body;
  std::vector<int16_t> pcm = DecodeWithFfmpeg(r.body);
  EXPECT_GT(Seconds(pcm), 0.05);
}

TEST_F(LocalSynthesis, MarkupIsReadAsTextNotObeyed) {
  // SSML would make the break a 5 s pause; read as text it is a few words.
  std::string ssml = "<speak>a<break time=\"5s\"/>b</speak>";
  vl::ServiceReply r = backend_->Synthesize(SynthesisRequest(token_, ssml, "1"));
  ASSERT_EQ(r.contentType, "audio/mp3");
  EXPECT_LT(Seconds(DecodeWithFfmpeg(r.body)), 4.5);
}

TEST_F(LocalSynthesis, OtherEncodingsOnRequest) {
  struct Case {
    const char* aue;
    const char* contentType;
    int rate;
  } cases[] = {{"3", "audio/mp3", 16000},
               {"4", "audio/basic;codec=pcm;rate=16000;channel=1", 16000},
               {"5", "audio/basic;codec=pcm;rate=8000;channel=1", 8000},
               {"6", "audio/wav", 16000}};
  std::vector<double> seconds;
  for (const Case& c : cases) {
    vl::ServiceRequest req = SynthesisRequest(token_, "one two three four");
    req.params["aue"] = c.aue;
    vl::ServiceReply r = backend_->Synthesize(req);
    ASSERT_EQ(r.contentType, c.contentType);
    size_t header = std::string(c.aue) == "6" ? 44 : 0;
    if (std::string(c.aue) == "3") {
      seconds.push_back(Seconds(DecodeWithFfmpeg(r.body)));
    } else {
      seconds.push_back(static_cast<double>(r.body.size() - header) / 2.0 / c.rate);
    }
  }
  if (std::string(cases[3].aue) == "6") {
    vltest::TempDir dir;
    vl::ServiceRequest req = SynthesisRequest(token_, "one two three four");
    req.params["aue"] = "6";
    vltest::WriteFile(dir.file("a.wav"), backend_->Synthesize(req).body);
    int rate = 0;
    EXPECT_FALSE(vltest::ReadWavSamples(dir.file("a.wav"), &rate).empty());
    EXPECT_EQ(rate, 16000);
  }
  for (double s : seconds) EXPECT_NEAR(s, seconds[1], 0.1);
}

// A Wav at the voice's own rate on request, as the conversion jobs ask for
// it; the rate field is refused with any other reply encoding.
TEST_F(LocalSynthesis, WavAtTheVoicesOwnRateOnRequest) {
  vltest::TempDir dir;
  vl::ServiceRequest req = SynthesisRequest(token_, "one two three four");
  req.params["aue"] = "6";
  req.params["rate"] = "native";
  vl::ServiceReply r = backend_->Synthesize(req);
  ASSERT_EQ(r.contentType, "audio/wav") << r.body;
  vltest::WriteFile(dir.file("own.wav"), r.body);
  int rate = 0;
  const std::vector<int16_t> own = vltest::ReadWavSamples(dir.file("own.wav"), &rate);
  EXPECT_EQ(rate, 22050) << "espeak-ng's own rate";
  req.params.erase("rate");
  vltest::WriteFile(dir.file("service.wav"), backend_->Synthesize(req).body);
  int serviceRate = 0;
  const std::vector<int16_t> service = vltest::ReadWavSamples(dir.file("service.wav"), &serviceRate);
  EXPECT_EQ(serviceRate, 16000);
  EXPECT_NEAR(static_cast<double>(own.size()) / rate, static_cast<double>(service.size()) / serviceRate, 0.02);

  for (const char* aue : {"3", "4", "5"}) {
    SCOPED_TRACE(aue);
    vl::ServiceRequest other = SynthesisRequest(token_, "one two");
    other.params["aue"] = aue;
    other.params["rate"] = "native";
    EXPECT_EQ(ErrNo(backend_->Synthesize(other)), 501);
  }
  vl::ServiceRequest odd = SynthesisRequest(token_, "one two");
  odd.params["aue"] = "6";
  odd.params["rate"] = "44100";
  EXPECT_EQ(ErrNo(backend_->Synthesize(odd)), 501);
}

}  // namespace

namespace {

// Synthesis collects samples in memory and touches no audio device: a
// fresh process leaves no sound server's folders in the user's home or
// runtime folder (the sign of a connection attempt) and still speaks.
TEST(LocalSynthesisProcess, NoAudioDeviceIsTouched) {
  vltest::TempDir dir;
  const std::string home = dir.file("home");
  const std::string runtime = dir.file("run");
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  vltest::ScopedEnv homeEnv("HOME", home);
  vltest::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime);
  vltest::ScopedEnv configEnv("XDG_CONFIG_HOME", home + "/.config");
  std::string out;
  ASSERT_EQ(vltest::RunTool({vltest::BinDir() + "/vl_espeak_probe", "Hello there.", "你好"}, &out), 0);
  EXPECT_GT(std::atol(out.c_str()), 8000) << out;
  EXPECT_FALSE(std::filesystem::exists(runtime + "/pulse"));
  EXPECT_FALSE(std::filesystem::exists(home + "/.config/pulse"));
  EXPECT_FALSE(std::filesystem::exists(home + "/.pulse"));
}

}  // namespace

namespace {

std::vector<int16_t> Spoken(const std::string& text) {
  vl::SynthesisFields fields;
  vl::EspeakVoiceSettings settings;
  std::string error;
  EXPECT_TRUE(vl::MapSynthesisFields(fields, text, &settings, &error)) << error;
  std::vector<int16_t> pcm;
  EXPECT_TRUE(vl::SynthesizePcm16k(text, settings, &pcm));
  return pcm;
}

// Every text starts from the same engine state: after any other text it
// comes out as long as in a process that spoke nothing before (the samples
// themselves differ a little: the engine's noise sources are random).
TEST(LocalSynthesisState, EachTextIsAsLongWhateverCameBefore) {
  const std::string english = "Hello world, this is a test of the speech engine. It goes on for a while.";
  const std::string dots = "...... ...... ......";
  const std::string chinese = "你好，世界。";
  std::map<std::string, std::string> alone;  // sample counts from a fresh process
  for (const std::string& text : {english, dots, chinese}) {
    std::string out;
    ASSERT_EQ(vltest::RunTool({vltest::BinDir() + "/vl_espeak_probe", text}, &out), 0);
    alone[text] = out.substr(0, out.find('\n'));
  }
  for (const std::string& text : {english, dots, english, chinese, english, dots, chinese, dots})
    EXPECT_EQ(std::to_string(Spoken(text).size()), alone[text]) << text;
}

}  // namespace
