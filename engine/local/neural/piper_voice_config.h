#pragma once
// The settings file of a piper voice (NAME.onnx.json): sample rate,
// espeak-ng voice, noise and length scales, and the phoneme table, turned
// into what the ONNX runtime's VITS loader reads: a token table and the
// model's metadata entries.
#include <cstdint>
#include <map>
#include <string>

namespace vl {

struct PiperVoiceConfig {
  int sampleRate = 0;
  std::string espeakVoice;  // phonemizer voice the network was trained with
  std::string language = "English";
  float noiseScale = 0.667f;
  float noiseW = 0.8f;
  float lengthScale = 1.0f;
  std::map<uint32_t, int> phonemeIds;  // code point -> input id
};

// Reads the settings file; false with the reason in *why when it is not
// readable JSON or lacks the sample rate or the phoneme table.
bool ReadPiperVoiceConfig(const std::string& path, PiperVoiceConfig* config, std::string* why);

// "PHONEME ID" lines, one per phoneme table entry, UTF-8.
std::string PiperTokensText(const PiperVoiceConfig& config);

// Serialised ONNX ModelProto metadata_props entries (field 14) describing
// the voice. Appended to the model's bytes they merge into its top-level
// message, as the protobuf wire format does with repeated fields.
std::string PiperMetadataBytes(const PiperVoiceConfig& config);

}  // namespace vl
