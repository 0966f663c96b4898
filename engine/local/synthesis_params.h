#pragma once
// The synthesis request's voice fields ("per", "spd", "pit", "vol") turned
// into espeak-ng settings, and the choice of language voice from the text.
#include <string>

namespace vl {

// What espeak-ng is told for one request. Rate in words per minute, pitch and
// range 0-100, amplitude 0-200 (espeak-ng's own scales).
struct EspeakVoiceSettings {
  std::string voiceName;  // e.g. "en+f3", "cmn-latn-pinyin"
  int rate = 175;
  int pitch = 50;
  int range = 50;
  int volume = 100;
  // The request's own levels, for voices other than espeak-ng's.
  std::string per = "0";
  int speedLevel = 5;
  int volumeLevel = 5;
};

// The speaking rate of a speed level relative to level 5 (1.0).
double SpeedFactor(int speedLevel);
// The amplitude of a volume level relative to level 5 (1.0).
double VolumeFactor(int volumeLevel);

// The four request fields as the client sent them; a missing field is empty
// and takes the service's default ("5", voice "0").
struct SynthesisFields {
  std::string per, spd, pit, vol;
};

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsUtf8Text(const std::string& bytes);

// True when text holds at least one Han character (CJK ideographs and
// their extensions); such text is read with the Mandarin voice.
bool ContainsHan(const std::string& utf8);

// The espeak-ng language voice for the text: "cmn-latn-pinyin" for text
// with Han characters (the plain "cmn" voice reads pinyin and digits as
// English letter names), otherwise "en".
std::string LanguageVoiceFor(const std::string& utf8);

// Maps the fields onto espeak-ng settings for the text. Each of spd, pit and
// vol must be one digit "0".."9" (5 = espeak-ng's defaults), per one of
// "0", "1", "3", "4". False with a short reason in *error otherwise.
bool MapSynthesisFields(const SynthesisFields& fields, const std::string& text,
                        EspeakVoiceSettings* out, std::string* error);

}  // namespace vl
