#include "engine/local/whisper/special_tokens.h"

namespace vl {

namespace {

// The tokenizer's id of `name` into *id. A token the configuration gave
// (id >= 0) must be the same; one it did not give is taken from the
// tokenizer. A required token the tokenizer lacks is an error.
bool Resolve(const BpeVocab& vocab, const std::string& name, bool required, int* id, std::string* reason) {
  const int found = vocab.Find(name);
  if (found < 0) {
    if (!required && *id < 0) return true;
    *reason = "the tokenizer has no " + name;
    return false;
  }
  if (*id >= 0 && *id != found) {
    *reason = "generation_config.json gives " + name + " the id " + std::to_string(*id) +
              ", the tokenizer " + std::to_string(found);
    return false;
  }
  *id = found;
  return true;
}

// Without a language table in generation_config.json: the language tokens
// are the special tokens between <|startoftranscript|> and the first task
// token, which is how every multilingual tokenizer orders them.
void LanguagesFromTokenizer(const BpeVocab& vocab, WhisperGenerationConfig* g) {
  int end = vocab.Find("<|translate|>");
  if (end < 0) end = g->transcribeToken;
  if (end < 0) return;
  for (int id = g->startToken + 1; id < end; ++id) {
    const std::string& name = vocab.Bytes(id);
    if (!vocab.IsSpecial(id) || name.size() < 5) return;
    g->languages[name.substr(2, name.size() - 4)] = id;
  }
}

bool CheckLanguages(const BpeVocab& vocab, const WhisperGenerationConfig& g, std::string* reason) {
  for (const auto& [code, id] : g.languages) {
    const std::string name = "<|" + code + "|>";
    if (vocab.Find(name) != id) {
      *reason = "generation_config.json gives " + name + " the id " + std::to_string(id) + ", the tokenizer " +
                std::to_string(vocab.Find(name));
      return false;
    }
  }
  return true;
}

}  // namespace

bool ResolveSpecialTokens(const BpeVocab& vocab, const std::string& folder, WhisperGenerationConfig* g,
                          std::string* reason) {
  std::string why;
  bool ok = Resolve(vocab, "<|startoftranscript|>", true, &g->startToken, &why) &&
            Resolve(vocab, "<|endoftext|>", true, &g->eotToken, &why) &&
            Resolve(vocab, "<|notimestamps|>", true, &g->noTimestampsToken, &why) &&
            Resolve(vocab, "<|0.00|>", true, &g->timestampBegin, &why) &&
            Resolve(vocab, "<|transcribe|>", false, &g->transcribeToken, &why) &&
            Resolve(vocab, "<|startofprev|>", false, &g->previousToken, &why);
  g->noSpeechToken = vocab.Find("<|nocaptions|>");
  if (g->noSpeechToken < 0) g->noSpeechToken = vocab.Find("<|nospeech|>");
  if (ok && g->languages.empty()) LanguagesFromTokenizer(vocab, g);
  if (ok) ok = CheckLanguages(vocab, *g, &why);
  if (!ok) *reason = "the model at " + folder + " does not fit its tokenizer: " + why;
  return ok;
}

}  // namespace vl
