#pragma once
// The local engine's recognizers, one per language it covers: recordings
// go to the one of their language, and a language with none fails every
// chunk with the reason and the command that fetches a model for it. A
// model that reads many languages serves those not added one by one, and
// "auto" (the language found in the recording itself).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/chunk_recognizer.h"

namespace vl {

class LanguageRecognizers : public IChunkRecognizer {
 public:
  // missing(language): the message for a language without a recognizer.
  explicit LanguageRecognizers(std::function<std::string(const std::string&)> missing);
  ~LanguageRecognizers() override;

  // The first one added answers direct calls.
  void Add(const std::string& language, std::unique_ptr<IChunkRecognizer> recognizer);
  // In the order added.
  const std::vector<std::string>& Languages() const { return order_; }
  // make(language): a recognizer for a language not added ("" for one that
  // detects it), or null for a language it does not know. Its "auto" one
  // also guesses the language of a recording.
  void SetAnyLanguage(std::function<std::unique_ptr<IChunkRecognizer>(const std::string&)> make);

  int Parallelism() const override;
  ChunkText Recognize(const std::vector<unsigned char>& pcm) override;
  ChunkText RecognizeUnlessStopped(const std::vector<unsigned char>& pcm,
                                   const std::function<bool()>& stopRequested) override;
  IChunkRecognizer& ForLanguage(const std::string& language) override;
  double LongestChunkSeconds() const override;
  HeardLanguage GuessLanguage(const std::vector<unsigned char>& pcm,
                              const std::function<bool()>& stopRequested) override;
  void SetWordTimes(bool wanted) override;

 private:
  std::function<std::string(const std::string&)> missing_;
  std::function<std::unique_ptr<IChunkRecognizer>(const std::string&)> make_;
  std::map<std::string, std::unique_ptr<IChunkRecognizer>> made_;
  std::map<std::string, std::unique_ptr<IChunkRecognizer>> byLanguage_;
  std::map<std::string, std::unique_ptr<IChunkRecognizer>> refusals_;
  std::vector<std::string> order_;
  std::mutex mutex_;  // made_ and refusals_ are made on first use
};

}  // namespace vl
