#pragma once
// The tags an output carries: ID3v2.4 in Mp3, a LIST/INFO chunk in Wav.
// Texts are UTF-8 and written as such.
#include <string>

namespace vl {

struct AudioTags {
  std::string title;
  std::string artist;
  std::string album;
  int track = 0;       // 0: none
  int trackTotal = 0;  // 0: not known

  bool empty() const { return title.empty() && artist.empty() && album.empty() && track <= 0; }
  // "3/12", "3", or "" without a track.
  std::string TrackText() const;
};

// A whole ID3v2.4 tag (header and text frames, UTF-8), "" when there is
// nothing to tag. Bytes that are no valid UTF-8 become U+FFFD, so the frame
// says what it holds.
std::string Id3v24Tag(const AudioTags& tags);

}  // namespace vl
