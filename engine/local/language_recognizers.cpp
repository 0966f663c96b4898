/*
 * Picks a recognizer for a language in three steps: one that was added, one that the factory makes
 * on first use, or one that answers with an error text. Callers therefore get a usable reference
 * in every case and need no null check. Calls made on the object itself go to the first recognizer
 * added. Add and SetAnyLanguage belong to set-up, since the added recognizers and the factory are
 * read without the lock.
 */
#include "engine/local/language_recognizers.h"

namespace vl {
namespace {

class RefusingRecognizer : public IChunkRecognizer {
 public:
  explicit RefusingRecognizer(std::string reason) : reason_(std::move(reason)) {}
  int Parallelism() const override { return 1; }
  ChunkText Recognize(const std::vector<unsigned char>&) override {
    ChunkText out;
    out.error = reason_;
    return out;
  }

 private:
  std::string reason_;
};

}  // namespace

LanguageRecognizers::LanguageRecognizers(std::function<std::string(const std::string&)> missing)
    : missing_(std::move(missing)) {}

LanguageRecognizers::~LanguageRecognizers() = default;

void LanguageRecognizers::Add(const std::string& language, std::unique_ptr<IChunkRecognizer> recognizer) {
  // Adding a language again replaces its recognizer but keeps its place in the order. The old one
  // is destroyed, so references to it from ForLanguage end here.
  if (!byLanguage_.count(language)) order_.push_back(language);
  byLanguage_[language] = std::move(recognizer);
}

void LanguageRecognizers::SetAnyLanguage(
    std::function<std::unique_ptr<IChunkRecognizer>(const std::string&)> make) {
  make_ = std::move(make);
}

IChunkRecognizer& LanguageRecognizers::ForLanguage(const std::string& language) {
  auto it = byLanguage_.find(language);
  if (it != byLanguage_.end()) return *it->second;
  // Without a model that finds the language, the main one is all there is.
  if (language == "auto" && !make_ && !order_.empty()) return *byLanguage_.at(order_.front());
  // The lock covers the two maps that grow here. The reference returned outlives it because the
  // map owns the object through a pointer that is not replaced once set.
  std::lock_guard<std::mutex> lock(mutex_);
  if (make_) {
    std::unique_ptr<IChunkRecognizer>& made = made_[language];
    // A null from the factory is not remembered, so it is asked again on the next call, while a
    // recognizer it did make is reused.
    if (!made) made = make_(language == "auto" ? "" : language);
    if (made) return *made;
  }
  std::unique_ptr<IChunkRecognizer>& refusal = refusals_[language];
  if (!refusal) refusal = std::make_unique<RefusingRecognizer>(missing_(language));
  return *refusal;
}

int LanguageRecognizers::Parallelism() const {
  return order_.empty() ? 1 : byLanguage_.at(order_.front())->Parallelism();
}

ChunkText LanguageRecognizers::Recognize(const std::vector<unsigned char>& pcm) {
  return RecognizeUnlessStopped(pcm, {});
}

ChunkText LanguageRecognizers::RecognizeUnlessStopped(const std::vector<unsigned char>& pcm,
                                                      const std::function<bool()>& stopRequested) {
  // With nothing added, the empty language leads to the factory's detecting recognizer, or else to
  // a refusal.
  if (order_.empty()) return ForLanguage("").Recognize(pcm);
  return byLanguage_.at(order_.front())->RecognizeUnlessStopped(pcm, stopRequested);
}

void LanguageRecognizers::SetWordTimes(bool wanted) {
  for (auto& entry : byLanguage_) entry.second->SetWordTimes(wanted);
}

double LanguageRecognizers::LongestChunkSeconds() const {
  return order_.empty() ? 10.0 : byLanguage_.at(order_.front())->LongestChunkSeconds();
}

HeardLanguage LanguageRecognizers::GuessLanguage(const std::vector<unsigned char>& pcm,
                                                 const std::function<bool()>& stopRequested) {
  if (!make_) return {};
  return ForLanguage("auto").GuessLanguage(pcm, stopRequested);
}

}  // namespace vl
