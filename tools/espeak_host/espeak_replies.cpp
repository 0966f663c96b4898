#include "tools/espeak_host/espeak_replies.h"

#include <espeak-ng/speak_lib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vl {
namespace {

// Where the callback puts the samples of the request in progress.
struct CaptureTarget {
  std::vector<int16_t>* samples;
  size_t limit;
  bool overflow;
};

int CaptureSamples(short* wav, int count, espeak_EVENT* events) {
  if (!events || !events->user_data) return 1;
  auto* target = static_cast<CaptureTarget*>(events->user_data);
  if (!wav || count <= 0) return 0;
  if (target->samples->size() + static_cast<size_t>(count) > target->limit) {
    target->overflow = true;
    return 1;  // abort synthesis
  }
  target->samples->insert(target->samples->end(), wav, wav + count);
  return 0;
}

[[noreturn]] void ReplyAndExit(bool ok, const void* payload, uint64_t count, size_t unitBytes) {
  EspeakReplyHead reply{ok ? 1 : 0, ok ? count : 0};
  const bool sent = WireWrite(kEspeakHostSocket, &reply, sizeof reply) &&
                    (reply.count == 0 || WireWrite(kEspeakHostSocket, payload, reply.count * unitBytes));
  _exit(sent ? 0 : 1);
}

// Where the clause that espeak-ng consumed from start up to cursor ends,
// without its trailing blanks. The library's cursor stops one character
// into the next clause (1.51 reads one ahead), so that character is not
// this clause's; a null cursor means the text ran out.
const char* ClauseEnd(const char* start, const void* cursor) {
  const char* end = cursor ? static_cast<const char*>(cursor) : start + std::strlen(start);
  if (cursor && end > start) {
    --end;
    while (end > start && (static_cast<unsigned char>(*end) & 0xC0) == 0x80) --end;
  }
  while (end > start && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\t' || end[-1] == '\r')) --end;
  return end;
}

}  // namespace

bool PreloadVoice(const std::string& voice) { return espeak_SetVoiceByName(voice.c_str()) == EE_OK; }

namespace {

// The voice for this child: loaded already when the host holds it.
bool UseVoice(const std::string& voice, bool loaded) {
  return loaded || espeak_SetVoiceByName(voice.c_str()) == EE_OK;
}

}  // namespace

int InitializeEngine() {
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return 0;
  espeak_SetSynthCallback(CaptureSamples);
  return rate;
}

void SpeakAndExit(const EspeakRequestHead& head, const std::string& voice, const std::string& text,
                  bool voiceLoaded) {
  std::vector<int16_t> samples;
  CaptureTarget target{&samples, static_cast<size_t>(head.limit), false};
  bool ok = UseVoice(voice, voiceLoaded);
  if (ok) {
    espeak_SetParameter(espeakRATE, head.rate, 0);
    espeak_SetParameter(espeakPITCH, head.pitch, 0);
    espeak_SetParameter(espeakRANGE, head.range, 0);
    espeak_SetParameter(espeakVOLUME, head.volume, 0);
    // espeakCHARS_UTF8 alone: markup and "[[phonemes]]" in the text are
    // spoken as text, never interpreted.
    ok = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &target) ==
             EE_OK &&
         !target.overflow;
  }
  ReplyAndExit(ok, samples.data(), samples.size(), sizeof(int16_t));
}

void PhonemizeAndExit(const EspeakRequestHead& head, const std::string& voice, const std::string& text,
                      bool voiceLoaded) {
  std::string lines;
  bool ok = UseVoice(voice, voiceLoaded);
  constexpr int kIpa = 0x02;
  const void* cursor = text.c_str();
  while (ok && cursor) {
    const char* start = static_cast<const char*>(cursor);
    const char* phonemes = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, kIpa);
    std::string clause = phonemes ? phonemes : "";
    // The library drops the clause's closing mark; take it back from the
    // text it consumed.
    const char* end = ClauseEnd(start, cursor);
    if (!clause.empty() && end > start && std::strchr(".,;:!?", end[-1])) clause += end[-1];
    if (!clause.empty()) lines += clause + '\n';
    ok = lines.size() <= head.limit;
  }
  ReplyAndExit(ok, lines.data(), lines.size(), 1);
}

}  // namespace vl
