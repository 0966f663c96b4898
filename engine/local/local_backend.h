#pragma once
// The local speech engine as a backend of the service's request handler:
// tokens for any credentials, synthesis with espeak-ng (or the extra voices
// the options bring) answered as MP3,
// English recognition with pocketsphinx, errors as the service's JSON.
//
// Safe to call from many threads at once: synthesis is serialised on the
// process's one espeak-ng instance (resampling and encoding run in
// parallel), recognition runs on a pool of independent pocketsphinx
// decoders, one request per decoder at a time.
#include <cstddef>
#include <cstdint>
#include <memory>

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
  std::shared_ptr<const ISynthesisVoices> voices;  // spoken before espeak-ng; none if empty
};

std::shared_ptr<ISpeechBackend> MakeLocalSpeechBackend(const LocalEngineOptions& options = {});

}  // namespace vl
