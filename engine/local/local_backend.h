#pragma once
// The local speech engine as a backend of the service's request handler:
// tokens for any credentials, synthesis with espeak-ng (or the extra voices
// the options bring) answered as MP3, recognition of Mandarin and English
// with a Whisper model when one is given (pocketsphinx for English
// otherwise), errors as the service's JSON.
//
// Safe to call from many threads at once: synthesis is serialised on the
// process's one espeak-ng instance (resampling and encoding run in
// parallel), recognition runs on a pool of independent pocketsphinx
// decoders, one request per decoder at a time; with a Whisper model, on a
// pool of decoding states over the one shared model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/local/local_recognizer.h"
#include "engine/local/synthesis_voices.h"
#include "engine/local/token_registry.h"
#include "engine/server/speech_backend.h"

namespace vl {

struct LocalEngineOptions {
  RecognizerModel model;            // Debian's English model by default
  size_t recognizers = 0;           // parallel decoders; 0 = hardware threads, at most 8
  int64_t tokenLifetime = 2592000;  // "expires_in", 30 days
  TokenRegistry::Clock clock;       // seconds since 1970; system clock if empty
  std::string whisperModel;         // Whisper model folder; empty: pocketsphinx only
  size_t whisperStates = 2;         // requests recognised by Whisper at once
  int whisperThreads = 1;           // BLAS threads per Whisper request
  std::shared_ptr<const ISynthesisVoices> voices;  // spoken before espeak-ng; none if empty
};

std::shared_ptr<ISpeechBackend> MakeLocalSpeechBackend(const LocalEngineOptions& options = {});

}  // namespace vl
