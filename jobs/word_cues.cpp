#include "jobs/word_cues.h"

#include <algorithm>
#include <cstdint>

namespace vl {
namespace {

// The code point starting at s[i] and its length in bytes (1 for a
// malformed byte).
char32_t CodePointAt(const std::string& s, size_t i, size_t* length) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  char32_t cp = n == 1 ? c : (c & (0x7F >> n));
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  *length = n;
  return cp;
}

// Han, kana, CJK punctuation and full-width forms: written without spaces.
bool WideScript(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
         (cp >= 0x20000 && cp <= 0x3FFFF);
}

bool AllWide(const std::string& s) {
  for (size_t i = 0, n = 0; i < s.size(); i += n) {
    if (!WideScript(CodePointAt(s, i, &n))) return false;
  }
  return !s.empty();
}

bool WideAtStart(const std::string& s) {
  size_t n = 0;
  return !s.empty() && WideScript(CodePointAt(s, 0, &n));
}

bool WideAtEnd(const std::string& s) {
  size_t start = s.size();
  while (start > 0 && (static_cast<unsigned char>(s[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) --start;
  size_t n = 0;
  return !s.empty() && WideScript(CodePointAt(s, start, &n));
}

// A word of wide characters becomes one word per character, the word's
// time shared out evenly among them.
std::vector<TimedWord> CharacterWords(const std::vector<TimedWord>& words) {
  std::vector<TimedWord> out;
  for (const TimedWord& w : words) {
    const size_t count = CharacterCount(w.text);
    if (count <= 1 || !AllWide(w.text)) {
      out.push_back(w);
      continue;
    }
    const double step = (w.end - w.start) / static_cast<double>(count);
    size_t k = 0;
    for (size_t i = 0, n = 0; i < w.text.size(); i += n, ++k) {
      CodePointAt(w.text, i, &n);
      out.push_back({w.start + step * static_cast<double>(k), w.start + step * static_cast<double>(k + 1),
                     w.text.substr(i, n), w.probability});
    }
  }
  return out;
}

bool EndsPhrase(const std::string& word) {
  // The wide marks as escapes: 。，！？；：、 and the ellipsis.
  static const char* const kMarks[] = {".",      ",",      "!",      "?",      ";",      ":",      "\u3002", "\uFF0C",
                                       "\uFF01", "\uFF1F", "\uFF1B", "\uFF1A", "\u3001", "\u2026"};
  return std::any_of(std::begin(kMarks), std::end(kMarks), [&](const char* m) {
    const std::string mark = m;
    return word.size() >= mark.size() && word.compare(word.size() - mark.size(), mark.size(), mark) == 0;
  });
}

bool SpaceBetween(const std::string& before, const std::string& after) {
  return !(WideAtEnd(before) && WideAtStart(after));
}

using Span = std::vector<TimedWord>::const_iterator;

constexpr double kPhrasePause = 0.3;  // seconds between two words

// The words laid out in lines of at most `width` characters, each line as
// full as it goes; a word wider than a line has one of its own.
std::vector<std::string> Lines(Span from, Span to, int width) {
  std::vector<std::string> lines;
  size_t used = 0;
  for (Span w = from; w != to; ++w) {
    const size_t chars = CharacterCount(w->text);
    const bool space = !lines.empty() && used > 0 && SpaceBetween(lines.back(), w->text);
    if (!lines.empty() && used + (space ? 1 : 0) + chars <= static_cast<size_t>(width)) {
      lines.back() += (space ? " " : "") + w->text;
      used += (space ? 1 : 0) + chars;
      continue;
    }
    lines.push_back(w->text);
    used = chars;
  }
  return lines;
}

bool Fits(Span from, Span to, const CueLimits& limits) {
  if (to - from <= 1) return true;
  if ((to - 1)->end - from->start > limits.maxSeconds) return false;
  // A word wider than a line is shown alone.
  for (Span w = from; w != to; ++w)
    if (CharacterCount(w->text) > static_cast<size_t>(limits.maxLineChars)) return false;
  return static_cast<int>(Lines(from, to, limits.maxLineChars).size()) <= limits.maxLines;
}

// Two lines as even as they go: the longer of the two as short as it can be.
std::string CueText(Span from, Span to, const CueLimits& limits) {
  std::vector<std::string> lines = Lines(from, to, limits.maxLineChars);
  if (lines.size() == 2) {
    size_t best = SIZE_MAX;
    for (Span cut = from + 1; cut != to; ++cut) {
      const std::vector<std::string> a = Lines(from, cut, INT32_MAX), b = Lines(cut, to, INT32_MAX);
      const size_t wider = std::max(CharacterCount(a[0]), CharacterCount(b[0]));
      if (wider <= static_cast<size_t>(limits.maxLineChars) && wider < best) {
        best = wider;
        lines = {a[0], b[0]};
      }
    }
  }
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  for (size_t i = 0, n = 0; i < text.size(); i += n, ++count) CodePointAt(text, i, &n);
  return count;
}

std::vector<SubtitleCue> CuesFromWords(const std::vector<TimedWord>& timed, const CueLimits& limits) {
  const std::vector<TimedWord> words = CharacterWords(timed);
  std::vector<SubtitleCue> cues;
  auto emit = [&](Span from, Span to) {
    if (from != to) cues.push_back({from->start, (to - 1)->end, CueText(from, to, limits)});
  };
  Span start = words.begin();
  for (Span w = words.begin(); w != words.end(); ++w) {
    if (Fits(start, w + 1, limits)) continue;
    // The cue ends before w: after the last phrase end in its second half
    // if it has one, the words after that carried into the next cue.
    Span cut = w;
    const auto half = (w - start) / 2;
    for (Span k = w - 1; k > start && k - start >= half; --k) {
      // A pause serves where the recognizer writes no punctuation.
      if (EndsPhrase(k->text) || (k + 1)->start - k->end >= kPhrasePause) {
        cut = k + 1;
        break;
      }
    }
    emit(start, cut);
    start = cut;
    if (!Fits(start, w + 1, limits)) {
      emit(start, w);
      start = w;
    }
  }
  emit(start, words.end());
  return cues;
}

}  // namespace vl
