/*
 * Turns timed segments into one indented JSON document, nesting each segment's words inside it
 * while its text also joins a running string for the whole recording.
 */
#include "jobs/transcript_json.h"

#include <json/json.h>

#include <cmath>

namespace vl {
namespace {

double Millisecond(double seconds) {
  if (!(seconds > 0)) return 0;  // negative and NaN
  // 1.23456 s becomes 1234.56, rounds to 1235 and comes back as 1.235.
  return static_cast<double>(std::llround(seconds * 1000.0)) / 1000.0;
}

}  // namespace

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
    // A space goes in only before a segment whose first byte is ASCII, so Chinese segments join
    // without one.
    if (!text.empty() && !s.text.empty() && !(static_cast<unsigned char>(s.text[0]) & 0x80)) text += ' ';
    text += s.text;
  }
  root["text"] = text;
  root["segments"] = list;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  // With "decimal" this counts digits after the point; as significant digits, 1234.567 would print
  // as 1.23e+03.
  builder["precision"] = 3;
  builder["precisionType"] = "decimal";
  return Json::writeString(builder, root) + "\n";
}

}  // namespace vl
