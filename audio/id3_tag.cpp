/*
 * Builds an ID3v2.4 tag in memory from a recording's title, artist, album and track. Id3v24Tag
 * collects the text frames first, because the tag header in front of them carries their total
 * size. Each text passes through CleanUtf8, and fields left empty give no frame.
 */
#include <cstdint>

#include "audio/audio_tags.h"

namespace vl {
namespace {

constexpr char kUtf8Encoding = 3;
constexpr uint32_t kMaxSyncsafe = (1u << 28) - 1;

// ID3v2.4 sizes: 28 bits in four bytes of seven.
void PutSyncsafe(std::string* out, uint32_t v) {
  // Highest seven bits first: 300 is 2 x 128 + 44 and becomes 00 00 02 2C.
  for (int shift = 21; shift >= 0; shift -= 7) out->push_back(static_cast<char>((v >> shift) & 0x7F));
}

size_t Utf8Length(const std::string& s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  if (n == 2 && c < 0xC2) return 0;  // overlong
  return n;
}

// Valid UTF-8 with no zero byte (it would end the frame's text early).
std::string CleanUtf8(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8Length(s, i);
    // Only one byte is skipped after a bad sequence, so a valid character right behind it is still
    // found. Each such byte becomes the three-byte replacement character.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (s[i] != '\0') out.append(s, i, n);
    i += n;
  }
  return out;
}

void PutTextFrame(std::string* out, const char* id, const std::string& text) {
  const std::string body = CleanUtf8(text);
  if (body.empty() || body.size() + 1 > kMaxSyncsafe) return;
  out->append(id, 4);
  // The size counts the encoding byte but not the ten-byte frame header: "Hi" gives 3, and the
  // frame takes 13 bytes.
  PutSyncsafe(out, static_cast<uint32_t>(body.size() + 1));
  out->append(2, '\0');  // no frame flags
  out->push_back(kUtf8Encoding);
  out->append(body);
}

}  // namespace

std::string AudioTags::TrackText() const {
  // A track of zero or less counts as unset. Track 3 gives "3", or "3/12" with a total of 12.
  if (track <= 0) return "";
  return trackTotal > 0 ? std::to_string(track) + "/" + std::to_string(trackTotal) : std::to_string(track);
}

std::string Id3v24Tag(const AudioTags& tags) {
  std::string frames;
  PutTextFrame(&frames, "TIT2", tags.title);
  PutTextFrame(&frames, "TPE1", tags.artist);
  PutTextFrame(&frames, "TALB", tags.album);
  PutTextFrame(&frames, "TRCK", tags.TrackText());
  // An empty result tells the caller to write no tag at all, not a bare header.
  if (frames.empty() || frames.size() > kMaxSyncsafe) return "";
  std::string tag = "ID3";
  tag.push_back(4);  // version 2.4.0
  tag.push_back(0);
  tag.push_back(0);  // no flags: no unsynchronisation, no extended header
  PutSyncsafe(&tag, static_cast<uint32_t>(frames.size()));
  return tag + frames;
}

}  // namespace vl
