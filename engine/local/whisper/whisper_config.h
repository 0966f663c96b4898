#pragma once
// The three configuration files of a Whisper model folder in the
// transformers layout: the network's shape, the front end's settings and
// the decoding rules.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vl {

struct WhisperNetConfig {
  int dModel = 0;
  int encoderLayers = 0, encoderHeads = 0, encoderFfn = 0;
  int decoderLayers = 0, decoderHeads = 0, decoderFfn = 0;
  int melBins = 0;
  int sourcePositions = 0;  // encoder frames after the strided convolution
  int targetPositions = 0;  // decoder context
  int vocabSize = 0;
  bool scaleEmbedding = false;
};

struct WhisperFeatureConfig {
  int featureSize = 0;  // mel bins
  int nFft = 0;
  int hopLength = 0;
  int samplingRate = 0;
  int nSamples = 0;    // samples per window
  int maxFrames = 0;   // frames per window
  double paddingValue = 0;
};

struct WhisperGenerationConfig {
  int startToken = 0;  // <|startoftranscript|>
  int eotToken = 0;
  int noTimestampsToken = 0;
  int timestampBegin = 0;  // <|0.00|>: the token after <|notimestamps|>
  int transcribeToken = -1;
  int previousToken = -1;  // <|startofprev|>: text before it is a prompt
  int noSpeechToken = -1;  // <|nocaptions|> or, in later tokenizers, <|nospeech|>
  int maxInitialTimestampIndex = 50;
  int maxLength = 448;
  std::vector<int> suppressTokens;
  std::vector<int> beginSuppressTokens;
  std::map<std::string, int> languages;  // "zh" -> <|zh|>
  // Decoder (layer, head) pairs whose cross-attention follows the speech in
  // time; empty when the file lists none.
  std::vector<std::pair<int, int>> alignmentHeads;
};

struct WhisperConfig {
  WhisperNetConfig net;
  WhisperFeatureConfig features;
  WhisperGenerationConfig generation;
};

// Reads config.json, preprocessor_config.json and generation_config.json
// from the folder and checks that they describe a model this code runs.
// False with a reason naming the file otherwise.
bool LoadWhisperConfig(const std::string& folder, WhisperConfig* out, std::string* reason);

}  // namespace vl
