#include "engine/local/whisper/bpe_vocab.h"

#include <algorithm>

#include <json/value.h>

#include "engine/local/whisper/json_file.h"

namespace vl {

namespace {

// The byte-level alphabet: printable Latin-1 bytes stand for themselves,
// the others are moved to code points from 256 on.
std::vector<int> CodePointToByte() {
  std::vector<int> cpToByte(512, -1);
  std::vector<bool> direct(256, false);
  for (int b = '!'; b <= '~'; ++b) direct[b] = true;
  for (int b = 0xA1; b <= 0xAC; ++b) direct[b] = true;
  for (int b = 0xAE; b <= 0xFF; ++b) direct[b] = true;
  int next = 256;
  for (int b = 0; b < 256; ++b) cpToByte[direct[b] ? b : next++] = b;
  return cpToByte;
}

// Decodes a vocabulary key's code points back to bytes; false if a code
// point lies outside the alphabet.
bool KeyToBytes(const std::string& key, const std::vector<int>& cpToByte, std::string* out) {
  for (size_t i = 0; i < key.size();) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    int cp, len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < key.size()) {
      cp = ((c & 0x1F) << 6) | (key[i + 1] & 0x3F);
      len = 2;
    } else {
      return false;  // the alphabet never needs more than two bytes
    }
    if (cp >= static_cast<int>(cpToByte.size()) || cpToByte[cp] < 0) return false;
    out->push_back(static_cast<char>(cpToByte[cp]));
    i += static_cast<size_t>(len);
  }
  return true;
}

}  // namespace

std::string RepairUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size() && !(len == 2 && c < 0xC2);
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && len == 3) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
    }
    if (ok && len == 4) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      ok = c <= 0xF4 && !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
    }
    if (!ok) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(s, i, len);
    i += len;
  }
  return out;
}

namespace {

// A token's id as the file gives it, when it can be one of the model's
// `vocabSize` tokens; else the reason, naming the file and the id, so a
// corrupt or hostile file cannot make the table any larger than the model.
bool TokenId(const Json::Value& id, const std::string& key, int vocabSize, const std::string& file, int* out,
             std::string* reason) {
  if (id.isInt() && id.asInt() >= 0 && id.asInt() < vocabSize) {
    *out = id.asInt();
    return true;
  }
  // Bounded and repaired: the words come from the file.
  const std::string token = "the token \"" + RepairUtf8(key.substr(0, 64)) + "\"";
  if (!id.isNumeric()) {
    *reason = file + ": " + token + " has no id number";
    return false;
  }
  *reason = file + ": " + token + " has the id " + id.asString().substr(0, 32) + ", outside the model's " +
            std::to_string(vocabSize) + " tokens (0 to " + std::to_string(vocabSize - 1) + ")";
  return false;
}

}  // namespace

bool BpeVocab::Load(const std::string& folder, int vocabSize, std::string* reason) {
  // Read aside: nothing of a refused file is kept, nor of an earlier load.
  BpeVocab read;
  if (!read.Read(folder, vocabSize, reason)) {
    *this = BpeVocab();
    return false;
  }
  *this = std::move(read);
  return true;
}

bool BpeVocab::Read(const std::string& folder, int vocabSize, std::string* reason) {
  Json::Value vocab, added;
  const std::string vocabFile = folder + "/vocab.json";
  if (!ReadJsonFile(vocabFile, &vocab, reason)) return false;
  std::string addedFile = folder + "/added_tokens.json";
  std::string why;
  if (!ReadJsonFile(addedFile, &added, &why)) {
    Json::Value tokenizer;
    if (!ReadJsonFile(folder + "/tokenizer.json", &tokenizer, &why) || !tokenizer["added_tokens"].isArray()) {
      *reason = "the model has no list of special tokens (" + folder + "/added_tokens.json is missing)";
      return false;
    }
    addedFile = folder + "/tokenizer.json";
    for (const Json::Value& t : tokenizer["added_tokens"]) {
      if (t.isObject() && t["content"].isString()) added[t["content"].asString()] = t["id"];
    }
  }
  const std::vector<int> cpToByte = CodePointToByte();
  auto place = [&](int id) {
    if (id >= static_cast<int>(bytes_.size())) {
      bytes_.resize(static_cast<size_t>(id) + 1);
      special_.resize(static_cast<size_t>(id) + 1, false);
    }
  };
  for (const std::string& key : vocab.getMemberNames()) {
    int id = 0;
    if (!TokenId(vocab[key], key, vocabSize, vocabFile, &id, reason)) return false;
    place(id);
    if (key.size() > 4 && key.compare(0, 2, "<|") == 0 && key.compare(key.size() - 2, 2, "|>") == 0) {
      // <|endoftext|> lives in the vocabulary itself; it is no text.
      bytes_[id] = key;
      special_[id] = true;
      specialNames_[key] = id;
      continue;
    }
    std::string b;
    if (!KeyToBytes(key, cpToByte, &b)) {
      *reason = vocabFile + " has a token outside the byte alphabet";
      return false;
    }
    bytes_[id] = std::move(b);
  }
  for (const std::string& key : added.getMemberNames()) {
    int id = 0;
    if (!TokenId(added[key], key, vocabSize, addedFile, &id, reason)) return false;
    place(id);
    bytes_[id] = key;
    special_[id] = true;
    specialNames_[key] = id;
  }
  if (bytes_.empty()) {
    *reason = vocabFile + " holds no tokens";
    return false;
  }
  for (size_t id = 0; id < bytes_.size(); ++id) {
    if (special_[id] || bytes_[id].empty()) continue;
    byBytes_.emplace(bytes_[id], static_cast<int>(id));
    longest_ = std::max(longest_, bytes_[id].size());
  }
  return true;
}

const std::string& BpeVocab::Bytes(int id) const {
  static const std::string kNone;
  return id >= 0 && id < static_cast<int>(bytes_.size()) ? bytes_[id] : kNone;
}

bool BpeVocab::IsSpecial(int id) const {
  return id >= 0 && id < static_cast<int>(special_.size()) && special_[id];
}

int BpeVocab::Find(const std::string& token) const {
  auto it = specialNames_.find(token);
  return it == specialNames_.end() ? -1 : it->second;
}

std::vector<int> BpeVocab::EncodeGreedy(const std::string& text) const {
  std::vector<int> out;
  for (size_t i = 0; i < text.size();) {
    size_t len = std::min(longest_, text.size() - i);
    for (; len > 0; --len) {
      auto it = byBytes_.find(text.substr(i, len));
      if (it == byBytes_.end()) continue;
      out.push_back(it->second);
      break;
    }
    if (len == 0) return {};  // a byte no token spells: no byte-level vocabulary
    i += len;
  }
  return out;
}

std::string BpeVocab::Decode(const std::vector<int>& ids) const {
  std::string joined;
  for (int id : ids) {
    if (!IsSpecial(id)) joined += Bytes(id);
  }
  return RepairUtf8(joined);
}

}  // namespace vl
