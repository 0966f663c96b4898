#pragma once
// A test suite sharing one local engine and one token of it across its
// tests: starting espeak-ng and pocketsphinx once per suite keeps the run
// short. Recognizers is the number of parallel decoders (0 = the default).
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "engine/local/local_backend.h"
#include "tests/engine/local_test_util.h"

namespace vltest {

template <size_t Recognizers>
class LocalBackendSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vl::LocalEngineOptions options;
    options.recognizers = Recognizers;
    backend_ = vl::MakeLocalSpeechBackend(options);
    token_ = TokenFrom(*backend_);
  }
  static void TearDownTestSuite() { backend_.reset(); }

  static inline std::shared_ptr<vl::ISpeechBackend> backend_;
  static inline std::string token_;
};

}  // namespace vltest
