#include "text/timed_formats.h"

#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

namespace vl {
namespace {

long long Rounded(double value, double scale) {
  if (!(value > 0)) return 0;  // negative and NaN
  return std::llround(value * scale);
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

double Millisecond(double seconds) { return static_cast<double>(Rounded(seconds, 1000.0)) / 1000.0; }

}  // namespace

std::string WriteTsv(const std::vector<SubtitleCue>& cues) {
  std::string out = "start\tend\ttext\n";
  for (const SubtitleCue& c : OrderedCues(cues)) {
    out += std::to_string(Rounded(c.start, 1000.0)) + "\t" + std::to_string(Rounded(c.end, 1000.0)) + "\t" +
           OneLine(c.text) + "\n";
  }
  return out;
}

std::string LrcTime(double seconds) {
  const long long cs = Rounded(seconds, 100.0);
  char buf[48];
  std::snprintf(buf, sizeof buf, "[%02lld:%02lld.%02lld]", cs / 6000, cs / 100 % 60, cs % 100);
  return buf;
}

std::string WriteLrc(const std::vector<SubtitleCue>& cues) {
  const std::vector<SubtitleCue> ordered = OrderedCues(cues);
  std::string out;
  for (size_t i = 0; i < ordered.size(); ++i) {
    const SubtitleCue& c = ordered[i];
    out += LrcTime(c.start) + OneLine(c.text) + "\n";
    const bool gap = i + 1 == ordered.size() || LrcTime(ordered[i + 1].start) != LrcTime(c.end);
    if (gap) out += LrcTime(c.end) + "\n";
  }
  return out;
}

std::string WriteTranscriptJson(const std::string& language, const std::vector<TimedText>& segments) {
  Json::Value root(Json::objectValue);
  root["language"] = language;
  std::string text;
  Json::Value list(Json::arrayValue);
  for (const TimedText& s : segments) {
    Json::Value segment(Json::objectValue);
    segment["start"] = Millisecond(s.start);
    segment["end"] = Millisecond(s.end);
    segment["text"] = s.text;
    Json::Value words(Json::arrayValue);
    for (const TimedWord& w : s.words) {
      Json::Value word(Json::objectValue);
      word["start"] = Millisecond(w.start);
      word["end"] = Millisecond(w.end);
      word["word"] = w.text;
      if (w.probability >= 0) word["probability"] = std::round(w.probability * 1000.0) / 1000.0;
      words.append(word);
    }
    segment["words"] = words;
    list.append(segment);
    if (!text.empty() && !s.text.empty() && !(static_cast<unsigned char>(s.text[0]) & 0x80)) text += ' ';
    text += s.text;
  }
  root["text"] = text;
  root["segments"] = list;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  builder["precision"] = 3;
  builder["precisionType"] = "decimal";
  return Json::writeString(builder, root) + "\n";
}

}  // namespace vl
