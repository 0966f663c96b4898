#pragma once
// The special tokens a Whisper model is driven with, looked up by name in
// the model's own tokenizer. Tokenizers differ between model generations:
// a later one adds a language (<|yue|>), which moves every token after the
// languages up by one, and renames <|nocaptions|> to <|nospeech|>. So no
// id is ever assumed; generation_config.json's ids are taken only when the
// tokenizer spells the same token with the same id.
#include <string>

#include "engine/local/whisper/bpe_vocab.h"
#include "engine/local/whisper/whisper_config.h"

namespace vl {

// Fills g's token ids from the vocabulary: the transcript's start and end,
// <|notimestamps|>, the first timestamp, <|transcribe|>, <|startofprev|>,
// the no-speech token and the languages. False with a reason naming the
// token when the tokenizer lacks one the decoder cannot do without, or
// when generation_config.json gives it another id (files from different
// models in one folder).
bool ResolveSpecialTokens(const BpeVocab& vocab, const std::string& folder, WhisperGenerationConfig* g,
                          std::string* reason);

}  // namespace vl
