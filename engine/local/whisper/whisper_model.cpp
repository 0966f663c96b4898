/*
 * Builds a model from a folder in stages, from cheap file checks to reading the weights, and hands
 * it out as a pointer to const only when every stage has passed. A failed stage returns a null
 * model with a reason, and the half-built object is freed on return. Later stages use what earlier
 * ones produced, so their order matters. The language lookups read the map that came with the
 * configuration.
 */
#include "engine/local/whisper/whisper_model.h"

#include <sys/stat.h>

#include "engine/local/whisper/special_tokens.h"

namespace vl {

namespace {

const char* const kFiles[] = {"config.json", "preprocessor_config.json", "generation_config.json",
                              "vocab.json", "model.safetensors"};

// stat follows symbolic links, so a link to a regular file counts as one.
bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

WhisperLoadResult WhisperModel::Load(const std::string& folder, Precision precision) {
  WhisperLoadResult result;
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    result.reason = "no model is installed at " + folder;
    return result;
  }
  for (const char* name : kFiles) {
    if (!IsFile(folder + "/" + name)) {
      result.reason = "the model at " + folder + " is incomplete: " + name + " is missing";
      return result;
    }
  }
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<WhisperModel> m(new WhisperModel);
  m->folder_ = folder;
  std::string why;
  // The || keeps the order: the vocabulary is loaded with the vocabSize that the configuration has
  // just supplied.
  if (!LoadWhisperConfig(folder, &m->config_, &why) || !m->vocab_.Load(folder, m->config_.net.vocabSize, &why)) {
    result.reason = why;
    return result;
  }
  if (!ResolveSpecialTokens(m->vocab_, folder, &m->config_.generation, &why)) {
    result.reason = why;
    return result;
  }
  const WhisperConfig& c = m->config_;
  m->file_ = SafetensorsFile::Open(folder + "/model.safetensors", &why);
  const bool int8 = precision == Precision::kInt8Decoder;
  // The null test comes first, so a file that failed to open is not dereferenced and its reason is
  // the one reported.
  if (!m->file_ || !LoadWhisperWeights(*m->file_, c.net, &m->weights_, &why, int8)) {
    result.reason = "the model at " + folder + " is unusable: " + why;
    return result;
  }
  m->frontEnd_ = std::make_unique<LogMelFrontEnd>(c.features);
  // Made only when the model lists "zh"; otherwise simplified() returns null.
  if (m->LanguageToken("zh") >= 0) m->simplified_ = std::make_unique<SimplifiedChinese>();
  result.model = std::move(m);
  return result;
}

std::vector<std::string> WhisperModel::Languages() const {
  std::vector<std::string> out;
  for (const auto& [code, token] : config_.generation.languages) out.push_back(code);
  return out;
}

int WhisperModel::LanguageToken(const std::string& code) const {
  auto it = config_.generation.languages.find(code);
  return it == config_.generation.languages.end() ? -1 : it->second;
}

// The map is keyed by code, so this walks it; if two codes shared a token, the alphabetically
// first would be returned.
std::string WhisperModel::LanguageOf(int token) const {
  for (const auto& [code, t] : config_.generation.languages) {
    if (t == token) return code;
  }
  return "";
}

}  // namespace vl
