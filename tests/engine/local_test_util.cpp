/*
 * Helpers for both ends of a backend call: they supply speech material, build service requests and
 * turn replies into values a test can compare. A typical run obtains a token, puts it into a
 * synthesis or recognition request, hands that to the backend and reads the reply through the JSON
 * readers. Audio that comes back is decoded by an outside program and measured by level, length or
 * word errors. The helpers share no mutable state, and they report bad input as empty or marker
 * values, so the test decides what counts as a failure.
 */
#include "tests/engine/local_test_util.h"

#include <json/value.h>
#include <json/writer.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "cloud/base64.h"
#include "engine/local/pcm_bytes.h"
#include "engine/server/json_document.h"
#include "tests/common/test_support.h"

namespace vltest {

const char kLibrivoxDir[] = "/usr/share/pocketsphinx/test/data/librivox";

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

// Takes each transcript line apart from its end: the last pair of parentheses holds the
// recording's id, the text before it the words. "<s> a b </s> (u1)" gives u1.wav and "a b". Lines
// without such a pair are skipped, and a transcript that cannot be opened gives an empty list.
std::vector<Utterance> LibrivoxUtterances() {
  std::vector<Utterance> out;
  std::ifstream in(std::string(kLibrivoxDir) + "/transcription");
  for (std::string line; std::getline(in, line);) {
    size_t open = line.rfind('(');
    size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::string id = line.substr(open + 1, close - open - 1);
    std::string words;
    for (const std::string& w : Words(line.substr(0, open))) {
      if (w == "<s>" || w == "</s>") continue;
      words += (words.empty() ? "" : " ") + w;
    }
    out.push_back({std::string(kLibrivoxDir) + "/" + id + ".wav", words});
  }
  return out;
}

// A file that cannot be opened leaves rate untouched; one with several channels gives no samples
// but still sets rate.
std::vector<int16_t> ReadWavSamples(const std::string& path, int* rate) {
  // libsndfile wants the format field zeroed before a file is opened for reading.
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<int16_t> samples;
  if (info.channels == 1) {
    samples.resize(static_cast<size_t>(info.frames));
    // The header's frame count only sizes the buffer; this second resize trims it to what was
    // really read.
    samples.resize(static_cast<size_t>(sf_read_short(f, samples.data(), info.frames)));
  }
  sf_close(f);
  if (rate) *rate = info.samplerate;
  return samples;
}

std::vector<int16_t> DecodeWithFfmpeg(const std::string& bytes) {
  TempDir dir;
  std::string in = dir.file("in.bin");
  WriteFile(in, bytes);
  std::string raw;
  // Raw s16le output has no header, so standard output holds nothing but samples; -nostdin keeps
  // ffmpeg off the test's own input.
  int rc = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", in, "-f", "s16le", "-ac", "1", "-ar",
                    "16000", "-"},
                   &raw);
  if (rc != 0) return {};
  return vl::PcmSamples(raw);
}

// {3, 4} gives sqrt(25 / 2), about 3.54. Summing in double avoids the int overflow that two
// full-scale squares would cause.
double Rms(const std::vector<int16_t>& samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

double Seconds(const std::vector<int16_t>& samples16k) {
  return static_cast<double>(samples16k.size()) / 16000.0;
}

// Errors and reference words are summed over all pairs before the division, so long utterances
// weigh more. "a b c" against "a x c d" is one substitution and one insertion: 2 errors on 3
// words, 66.7 percent. Entries past the shorter list are ignored, and insertions can take the rate
// above 100.
double WordErrorRate(const std::vector<std::string>& refs, const std::vector<std::string>& hyps) {
  size_t errors = 0, total = 0;
  for (size_t k = 0; k < refs.size() && k < hyps.size(); ++k) {
    std::vector<std::string> r = Words(refs[k]), h = Words(hyps[k]);
    // Two rows of the edit-distance table are enough: prev[j] is the cost of turning the first i -
    // 1 reference words into the first j hypothesis words.
    std::vector<size_t> prev(h.size() + 1), cur(h.size() + 1);
    for (size_t j = 0; j <= h.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= r.size(); ++i) {
      cur[0] = i;
      for (size_t j = 1; j <= h.size(); ++j) {
        size_t sub = prev[j - 1] + (r[i - 1] == h[j - 1] ? 0 : 1);
        cur[j] = std::min({sub, prev[j] + 1, cur[j - 1] + 1});
      }
      prev.swap(cur);
    }
    // After the swap the finished row is in prev.
    errors += prev[h.size()];
    total += r.size();
  }
  return total ? 100.0 * static_cast<double>(errors) / static_cast<double>(total) : 0.0;
}

std::string EncodeBase64(const std::string& bytes) {
  return vl::Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

vl::ServiceRequest TokenRequest(const std::string& apiKey, const std::string& secret) {
  vl::ServiceRequest req;
  req.method = "GET";
  req.path = "/oauth/2.0/token";
  req.params = {{"client_id", apiKey}, {"client_secret", secret}, {"grant_type", "client_credentials"}};
  return req;
}

vl::ServiceRequest SynthesisRequest(const std::string& token, const std::string& text,
                                    const std::string& per, const std::string& spd,
                                    const std::string& pit, const std::string& vol) {
  vl::ServiceRequest req;
  req.method = "POST";
  req.path = "/text2audio";
  req.contentType = "application/x-www-form-urlencoded";
  req.params = {{"ctp", "1"}, {"cuid", "testcuid"}, {"lan", "zh"}, {"per", per}, {"pit", pit},
                {"spd", spd}, {"tex", text}, {"tok", token}, {"vol", vol}};
  return req;
}

vl::ServiceRequest RecognitionRequest(const std::string& token, const std::string& pcm,
                                      const std::string& devPid, const std::string& lan) {
  Json::Value doc(Json::objectValue);
  doc["channel"] = "1";
  doc["cuid"] = "testcuid";
  // An empty devPid or lan leaves its key out altogether instead of sending an empty string.
  if (!devPid.empty()) doc["dev_pid"] = devPid;
  doc["format"] = "pcm";
  if (!lan.empty()) doc["lan"] = lan;
  // Counts the raw PCM bytes, not the longer Base64 text in speech.
  doc["len"] = static_cast<Json::Int64>(pcm.size());
  doc["rate"] = "16000";
  doc["speech"] = EncodeBase64(pcm);
  doc["token"] = token;
  vl::ServiceRequest req;
  req.method = "POST";
  req.path = "/server_api";
  req.contentType = "application/json";
  req.body = Json::writeString(Json::StreamWriterBuilder(), doc);
  return req;
}

// The readers below look members up through a const value, where jsoncpp answers null for an
// absent member and inserts nothing, so a null document needs no check of its own.
Json::Value ReplyJson(const std::string& body) {
  Json::Value doc;
  return vl::ParseJsonObject(body, doc) ? doc : Json::Value();
}

std::string TokenFrom(vl::ISpeechBackend& backend) {
  vl::ServiceReply reply = backend.Token(TokenRequest("", ""));
  const Json::Value v = ReplyJson(reply.body);
  if (!v["access_token"].isString()) return std::string();
  return v["access_token"].asString();
}

int ErrNo(const vl::ServiceReply& reply) {
  const Json::Value v = ReplyJson(reply.body);
  if (!v["err_no"].isInt()) return -1;
  return v["err_no"].asInt();
}

std::string FirstResult(const vl::ServiceReply& reply) {
  const Json::Value v = ReplyJson(reply.body);
  // Type and length are tested before element 0 is touched. The marker text keeps a missing result
  // apart from an empty transcription.
  if (!v["result"].isArray() || v["result"].empty() ||
      !v["result"][0].isString())
    return "<no result>";
  return v["result"][0].asString();
}

std::string ErrMsg(const vl::ServiceReply& reply) {
  const Json::Value v = ReplyJson(reply.body);
  if (!v["err_msg"].isString()) return std::string();
  return v["err_msg"].asString();
}

}  // namespace vltest
