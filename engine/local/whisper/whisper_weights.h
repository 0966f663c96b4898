#pragma once
// The Whisper network's tensors by role, read from model.safetensors and
// checked against the shapes config.json implies.
#include <memory>
#include <string>
#include <vector>

#include "engine/local/whisper/int8_rows.h"
#include "engine/local/whisper/safetensors_file.h"
#include "engine/local/whisper/whisper_config.h"

namespace vl {

struct Linear {
  FloatTensor weight;  // [out x in]; data null when held in another form below
  FloatTensor bias;    // [out]; data null when the layer has none
  Int8Rows q8;         // the weights as int8 when quantised; then used instead
  const uint16_t* half = nullptr;  // the file's fp16 weights [out x in] in its mapping, when kept so
  int out() const { return static_cast<int>(weight.shape[0]); }
  int in() const { return static_cast<int>(weight.shape[1]); }
};

struct LayerNorm {
  FloatTensor weight, bias;
};

struct Attention {
  Linear q, k, v, out;  // k has no bias
};

struct EncoderLayer {
  LayerNorm attnNorm;
  Attention attn;
  LayerNorm ffnNorm;
  Linear fc1, fc2;
};

struct DecoderLayer {
  LayerNorm selfNorm;
  Attention self;
  LayerNorm crossNorm;
  Attention cross;
  LayerNorm ffnNorm;
  Linear fc1, fc2;
};

struct WhisperWeights {
  Linear conv1, conv2;  // weights [out x in x 3] viewed as [out x in*3]
  FloatTensor encoderPositions;
  std::vector<EncoderLayer> encoder;
  LayerNorm encoderNorm;
  FloatTensor tokenEmbedding;  // [vocab x d]; data null when kept as fp16 below
  // An fp16 file's embedding, when the projection shares it and is int8:
  // left in the mapping, so that only the rows of tokens read come in.
  const uint16_t* tokenEmbeddingHalf = nullptr;
  FloatTensor projection;      // [vocab x d]; shares tokenEmbedding unless the file has its own
  Int8Rows projectionQ8;       // the projection as int8 when quantised
  FloatTensor decoderPositions;
  std::vector<DecoderLayer> decoder;
  LayerNorm decoderNorm;
};

// The embedding of one token as fp32 into out[0 .. d).
void TokenEmbeddingRow(const WhisperWeights& w, int token, float* out);

// Reads every tensor the network needs; false with a reason naming the
// first one that is missing or misshapen. The encoder's linear layers of
// an fp16 file stay fp16 in the file's mapping (widened block by block as
// they are used: the same values at half the memory); everything else is
// read as fp32.
// With int8Decoder, the decoder is quantised as it is read (as
// QuantizeDecoderWeights does afterwards).
bool LoadWhisperWeights(const SafetensorsFile& file, const WhisperNetConfig& net, WhisperWeights* out,
                        std::string* reason, bool int8Decoder = false);

// The decoder's linear layers that run once per token (self-attention,
// the cross-attention's query and output, the feed-forward layers) and the
// output projection as int8. The cross-attention's keys and values run
// once per window over 1,500 rows, and the encoder over whole windows:
// they stay fp32 for the matrix-matrix products.
void QuantizeDecoderWeights(WhisperWeights* w);

}  // namespace vl
