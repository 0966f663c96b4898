#pragma once
// Byte-level BPE token decoding from a model's own vocab.json and its added
// (special) tokens. Tokens map to bytes; text is made by joining the bytes
// of consecutive tokens before reading them as UTF-8, since one character
// (a Chinese one, say) can be split across tokens.
#include <string>
#include <unordered_map>
#include <vector>

namespace vl {

class BpeVocab {
 public:
  // vocab.json, then added_tokens.json (or, lacking it, tokenizer.json's
  // "added_tokens") from the folder, for a model of `vocabSize` tokens: a
  // file with an id outside 0..vocabSize-1 is refused. False with a reason.
  bool Load(const std::string& folder, int vocabSize, std::string* reason);

  // The raw bytes of one token; empty for an unknown id.
  const std::string& Bytes(int id) const;
  bool IsSpecial(int id) const;
  // Id of a token string as written in the vocabulary ("<|en|>"); -1 if none.
  int Find(const std::string& token) const;
  size_t size() const { return bytes_.size(); }

  // Tokens spelling the text, longest vocabulary match first. Not the
  // merge order the model was trained with, but the same bytes: good
  // enough for a prompt that steers the model.
  std::vector<int> EncodeGreedy(const std::string& text) const;

  // UTF-8 text of the non-special tokens; malformed byte runs become U+FFFD.
  std::string Decode(const std::vector<int>& ids) const;

 private:
  bool Read(const std::string& folder, int vocabSize, std::string* reason);

  std::vector<std::string> bytes_;
  std::vector<bool> special_;
  std::unordered_map<std::string, int> specialNames_;
  std::unordered_map<std::string, int> byBytes_;  // plain tokens
  size_t longest_ = 0;
};

// Replaces every malformed UTF-8 sequence with U+FFFD.
std::string RepairUtf8(const std::string& bytes);

}  // namespace vl
