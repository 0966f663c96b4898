/*
 * Turns the request's one-digit levels and voice number into espeak-ng settings, and inspects the
 * text's UTF-8 to choose the language. MapSynthesisFields checks the fields, looks the levels up
 * in the tables and joins the language voice with a variant suffix. DecodeCodePoint serves both
 * the strict check in IsUtf8Text and the lenient scan in ContainsHan. There is no changing state,
 * so calls do not affect each other.
 */
#include "engine/local/synthesis_params.h"

#include <cstdint>

namespace vl {
namespace {

// Monotonic tables, index 5 = espeak-ng's defaults (rate 175 wpm, pitch 50,
// amplitude 100). The ends stay inside what espeak-ng renders well.
constexpr int kRate[10] = {80, 100, 120, 140, 158, 175, 210, 250, 300, 360};
constexpr int kPitch[10] = {10, 18, 26, 34, 42, 50, 60, 70, 80, 90};
constexpr int kVolume[10] = {20, 36, 52, 68, 84, 100, 120, 140, 160, 180};
constexpr int kNormalRange = 50;
constexpr int kExpressiveRange = 90;

// "" -> default 5; otherwise exactly one ASCII digit.
bool ParseLevel(const std::string& value, int* level) {
  if (value.empty()) {
    *level = 5;
    return true;
  }
  // The tables are indexed with the result unchecked, so nothing but 0 to 9 may pass; "10" and
  // "-1" fail on their size.
  if (value.size() != 1 || value[0] < '0' || value[0] > '9') return false;
  *level = value[0] - '0';
  return true;
}

// Decodes one UTF-8 code point at s[i]; returns its length, 0 when invalid.
size_t DecodeCodePoint(const std::string& s, size_t i, uint32_t* cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length; a stray continuation byte matches no pattern and
  // gives 0.
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  uint32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc >> 6) != 2) return 0;
    // Each continuation byte adds six bits: E4 B8 AD goes from 4 to 0x138 to 0x4E2D.
    v = (v << 6) | (cc & 0x3F);
  }
  *cp = v;
  return len;
}

bool IsHan(uint32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3134F);
}

}  // namespace

double SpeedFactor(int speedLevel) {
  if (speedLevel < 0 || speedLevel > 9) speedLevel = 5;
  // Level 9 gives 360 / 175, about 2.06. A level out of range counts as 5 and gives 1.0.
  return static_cast<double>(kRate[speedLevel]) / kRate[5];
}

double VolumeFactor(int volumeLevel) {
  if (volumeLevel < 0 || volumeLevel > 9) volumeLevel = 5;
  return static_cast<double>(kVolume[volumeLevel]) / kVolume[5];
}

bool IsUtf8Text(const std::string& bytes) {
  static const uint32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp = 0;
    size_t len = DecodeCodePoint(bytes, i, &cp);
    // The decoder accepts overlong forms, so they are caught here: C0 AF decodes to 0x2F, below
    // the 0x80 that two bytes must reach.
    if (len == 0 || cp < kMinForLength[len] || cp > 0x10FFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    i += len;
  }
  return true;
}

bool ContainsHan(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    size_t len = DecodeCodePoint(utf8, i, &cp);
    if (len == 0) {
      // Skipping a single byte lets the scan pick up again at the next valid character, so damaged
      // text can still be found to hold Han.
      ++i;
      continue;
    }
    if (IsHan(cp)) return true;
    i += len;
  }
  return false;
}

std::string LanguageVoiceFor(const std::string& utf8) {
  return ContainsHan(utf8) ? "cmn-latn-pinyin" : "en";
}

bool MapSynthesisFields(const SynthesisFields& fields, const std::string& text,
                        EspeakVoiceSettings* out, std::string* error) {
  int spd = 0, pit = 0, vol = 0;
  if (!ParseLevel(fields.spd, &spd)) {
    *error = "spd must be 0-9";
    return false;
  }
  if (!ParseLevel(fields.pit, &pit)) {
    *error = "pit must be 0-9";
    return false;
  }
  if (!ParseLevel(fields.vol, &vol)) {
    *error = "vol must be 0-9";
    return false;
  }
  // Voice: 0 standard female, 1 standard male, 3 expressive male,
  // 4 expressive female. Expressive voices get a wider pitch range.
  std::string variant;
  int range = kNormalRange;
  const std::string& per = fields.per.empty() ? std::string("0") : fields.per;
  if (per == "0") {
    variant = "+f3";
  } else if (per == "1") {
    variant = "";
  } else if (per == "3") {
    variant = "+m3";
    range = kExpressiveRange;
  } else if (per == "4") {
    variant = "+f4";
    range = kExpressiveRange;
  } else {
    *error = "per must be 0, 1, 3 or 4";
    return false;
  }
  // Nothing is written to *out before this point, so a refused request leaves it as it was.
  // English text with per "0" gives "en+f3".
  out->voiceName = LanguageVoiceFor(text) + variant;
  out->per = per;
  out->speedLevel = spd;
  out->volumeLevel = vol;
  out->rate = kRate[spd];
  out->pitch = kPitch[pit];
  out->volume = kVolume[vol];
  out->range = range;
  return true;
}

}  // namespace vl
