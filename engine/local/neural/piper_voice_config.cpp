/*
 * Turns a piper settings file into a PiperVoiceConfig, and that into the two inputs the VITS
 * loader needs. ReadPiperVoiceConfig checks the size, the JSON, the sample rate and the phoneme
 * table, in that order, and keeps defaults for optional values. PiperTokensText and
 * PiperMetadataBytes then write the filled config as token lines and as hand-encoded protobuf, so
 * no protobuf library is needed.
 */
#include "engine/local/neural/piper_voice_config.h"

#include <json/reader.h>
#include <json/value.h>

#include <exception>
#include <fstream>
#include <memory>
#include <sstream>

namespace vl {
namespace {

constexpr size_t kMaxConfigBytes = 1 << 20;

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes AC 02.
void AppendVarint(std::string* out, uint64_t v) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

// One length-delimited protobuf field.
void AppendBytesField(std::string* out, int field, const std::string& bytes) {
  // The tag is the field number shifted by three, plus wire type 2 for length-delimited data:
  // field 14 gives 114, or 0x72.
  AppendVarint(out, static_cast<uint64_t>(field) << 3 | 2);
  AppendVarint(out, bytes.size());
  out->append(bytes);
}

// The reverse of SingleCodePoint: U+02C8 becomes CB 88.
void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The single code point of a phoneme table key; false for anything longer.
bool SingleCodePoint(const std::string& s, uint32_t* cp) {
  if (s.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // The sequence has to fill the whole key, so a key of two characters is refused.
  if (len == 0 || s.size() != len) return false;
  uint32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[k]);
    if ((cc >> 6) != 2) return false;
    v = (v << 6) | (cc & 0x3F);
  }
  *cp = v;
  return true;
}

float NumberOr(const Json::Value& v, const char* key, float fallback) {
  // The object check comes first because jsoncpp does not allow looking up a name in a number or
  // string. A missing key reads as null, is not numeric, and gives the fallback.
  return v.isObject() && v[key].isNumeric() ? v[key].asFloat() : fallback;
}

}  // namespace

bool ReadPiperVoiceConfig(const std::string& path, PiperVoiceConfig* config, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot open " + path;
    return false;
  }
  // One byte more than the limit is asked for, so a file that is too large shows itself without
  // being read whole.
  std::string text(kMaxConfigBytes + 1, '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  // Reaching the end early sets the stream's fail state, which is expected here; gcount tells how
  // much was really read.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxConfigBytes) {
    *why = path + " is too large to be a voice's settings";
    return false;
  }
  Json::CharReaderBuilder builder;
  builder["stackLimit"] = 64;  // a voice's settings nest a few levels; jsoncpp's default can overflow the stack
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  bool parsed = false;
  try {
    parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  } catch (const std::exception&) {
    errors = "nested too deep";  // jsoncpp throws past its nesting limit
  }
  if (!parsed || !root.isObject()) {
    *why = path + " is not valid JSON: " + errors;
    return false;
  }
  const Json::Value& audio = root["audio"];
  const Json::Value& map = root["phoneme_id_map"];
  // The type is tested before the value is converted. A missing "audio" member reads as null and
  // fails here as well.
  if (!audio.isObject() || !audio["sample_rate"].isInt() || audio["sample_rate"].asInt() < 8000 ||
      audio["sample_rate"].asInt() > 96000) {
    *why = path + " gives no usable sample rate";
    return false;
  }
  if (!map.isObject() || map.empty()) {
    *why = path + " has no phoneme table";
    return false;
  }
  // From here on *config is being filled, so a bad phoneme entry further down returns false with
  // the config partly written.
  config->sampleRate = audio["sample_rate"].asInt();
  const Json::Value& espeak = root["espeak"];
  config->espeakVoice = espeak.isObject() && espeak["voice"].isString() ? espeak["voice"].asString() : "en";
  const Json::Value& language = root["language"];
  if (language.isObject() && language["name_english"].isString()) config->language = language["name_english"].asString();
  const Json::Value& inference = root["inference"];
  // The current value is the fallback, so a missing scale leaves the struct's default, such as
  // 0.667, in place.
  config->noiseScale = NumberOr(inference, "noise_scale", config->noiseScale);
  config->noiseW = NumberOr(inference, "noise_w", config->noiseW);
  config->lengthScale = NumberOr(inference, "length_scale", config->lengthScale);
  for (const std::string& key : map.getMemberNames()) {
    const Json::Value& ids = map[key];
    uint32_t cp = 0;
    if (!SingleCodePoint(key, &cp) || !ids.isArray() || ids.empty() || !ids[0].isInt()) {
      *why = path + ": phoneme table entry \"" + key + "\" is not one character with an id";
      return false;
    }
    // Only the first id of an entry is kept.
    config->phonemeIds[cp] = ids[0].asInt();
  }
  return true;
}

std::string PiperTokensText(const PiperVoiceConfig& config) {
  std::string out;
  // The map is sorted, so lines come in code point order. A space phoneme with id 3 gives a line
  // of two spaces and the 3.
  for (const auto& [cp, id] : config.phonemeIds) {
    AppendUtf8(&out, cp);
    out += ' ' + std::to_string(id) + '\n';
  }
  return out;
}

std::string PiperMetadataBytes(const PiperVoiceConfig& config) {
  const std::pair<const char*, std::string> entries[] = {
      {"model_type", "vits"},
      {"comment", "piper"},
      {"language", config.language},
      {"voice", config.espeakVoice},
      {"has_espeak", "1"},
      {"n_speakers", "1"},
      {"add_blank", "0"},
      {"sample_rate", std::to_string(config.sampleRate)},
  };
  std::string out;
  for (const auto& [key, value] : entries) {
    std::string entry;
    // Key and value are fields 1 and 2 of the entry. "voice" with "en" takes 7 + 4 = 11 bytes,
    // which the outer field wraps with 72 0B.
    AppendBytesField(&entry, 1, key);
    AppendBytesField(&entry, 2, value);
    AppendBytesField(&out, 14, entry);
  }
  return out;
}

}  // namespace vl
