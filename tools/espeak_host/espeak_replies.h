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

// The text spoken with the request's voice and settings, as 16-bit samples
// at the engine's rate, at most head.limit of them.
[[noreturn]] void SpeakAndExit(const EspeakRequestHead& head, const std::string& voice, const std::string& text);

// The text's clauses as IPA phonemes, each ending in its punctuation mark
// when it had one, one clause a line; at most head.limit bytes.
[[noreturn]] void PhonemizeAndExit(const EspeakRequestHead& head, const std::string& voice, const std::string& text);

}  // namespace vl
