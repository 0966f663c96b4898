#pragma once
// One request's answer, spoken or phonemized by the host's engine and sent
// on the host's socket. Each runs in a child of the host, forked for that
// request, and ends it: the engine it used is never used again.
#include <string>

#include "engine/local/espeak_wire.h"

namespace vl {

// Initialises espeak-ng for synthesis into memory; its sample rate, or 0
// when it found no voice data.
int InitializeEngine();

// Loads a voice into the host itself, so every child forked after it
// starts with the voice's files already read (they are the same for every
// text in that voice). Loading speaks nothing: the children still start
// from an engine that has never spoken. False when the voice does not load.
bool PreloadVoice(const std::string& voice);

// The text spoken with the request's voice and settings, as 16-bit samples
// at the engine's rate, at most head.limit of them.
// voiceLoaded: the host preloaded this voice, so the child does not load it
// again.
[[noreturn]] void SpeakAndExit(const EspeakRequestHead& head, const std::string& voice, const std::string& text,
                               bool voiceLoaded);

// The text's clauses as IPA phonemes, each ending in its punctuation mark
// when it had one, one clause a line; at most head.limit bytes.
[[noreturn]] void PhonemizeAndExit(const EspeakRequestHead& head, const std::string& voice, const std::string& text,
                                   bool voiceLoaded);

}  // namespace vl
