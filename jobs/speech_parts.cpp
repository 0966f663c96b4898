/*
 * Plans where synthesised speech is cut into parts, and copies a part's PCM into a file of its
 * own. SpeechParts splits at headings first, then splits each chapter by length at sentence
 * starts; for segments in frame order, its ranges follow one another without gaps from frame 0 to
 * the end. CopyPcmFrames takes such a range, its end excluded, and returns an empty string on
 * success, otherwise the reason.
 */
#include "jobs/speech_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include "support/file_error.h"

namespace vl {
namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Cuts inside [from, to) at the first sentence start after each stretch of
// `every` frames.
void CutByLength(const std::vector<SpokenSegment>& segments, int64_t from, int64_t to, int64_t every,
                 std::vector<int64_t>* cuts) {
  // Lengths count from the last cut, not from a fixed grid. With 60 s asked for and sentences
  // starting at 50, 70, 125 and 135 s, the cuts fall at 70 and 135, as 125 is only 55 s after 70.
  // A part can therefore run longer than asked, and the last one shorter.
  int64_t last = from;
  for (const SpokenSegment& s : segments) {
    for (int64_t start : s.sentenceStarts) {
      const int64_t at = s.firstFrame + start;
      if (at <= from || at >= to || at - last < every) continue;
      cuts->push_back(at);
      last = at;
    }
  }
}

}  // namespace

std::vector<FrameRange> SpeechParts(const std::vector<SpokenSegment>& segments, int64_t frames, int sampleRate,
                                    bool atChapters, int everyMinutes) {
  // Frame 0 opens a chapter even without a heading, so speech before the first heading gets a part
  // of its own.
  std::vector<int64_t> chapters{0};
  std::vector<std::string> headings{""};
  for (const SpokenSegment& s : segments) {
    if (!atChapters || !s.heading) continue;
    if (s.firstFrame <= 0) {
      headings[0] = Trimmed(s.text);  // the text opens with its first heading
      continue;
    }
    chapters.push_back(s.firstFrame);
    headings.push_back(Trimmed(s.text));
  }
  std::vector<FrameRange> parts;
  for (size_t i = 0; i < chapters.size(); ++i) {
    const int64_t to = i + 1 < chapters.size() ? chapters[i + 1] : frames;
    std::vector<int64_t> cuts{chapters[i]};
    if (everyMinutes > 0 && sampleRate > 0)
      CutByLength(segments, chapters[i], to, static_cast<int64_t>(everyMinutes) * 60 * sampleRate, &cuts);
    // The heading goes to the first piece of a chapter only.
    for (size_t k = 0; k < cuts.size(); ++k)
      parts.push_back(FrameRange{cuts[k], k + 1 < cuts.size() ? cuts[k + 1] : to, k == 0 ? headings[i] : ""});
  }
  return parts;
}

std::string CopyPcmFrames(const std::string& in, const std::string& out, int64_t from, int64_t to, int frameBytes) {
  std::unique_ptr<FILE, FileCloser> src(std::fopen(in.c_str(), "rb"));
  if (!src) return DescribeFileError(errno, in, FileAction::kRead);
  std::unique_ptr<FILE, FileCloser> dst(std::fopen(out.c_str(), "wb"));
  if (!dst) return DescribeFileError(errno, out, FileAction::kWrite);
  // The kernel copies within the disk without the bytes passing through
  // here; where it cannot (another file system, an old kernel), the loop
  // below copies what is left.
  off_t inAt = static_cast<off_t>(from) * frameBytes;
  int64_t left = (to - from) * frameBytes;
  while (left > 0) {
    // The kernel may copy less than asked, hence the loop. It advances inAt but not the position
    // of src, which is why the fallback has to seek there first.
    const ssize_t n = copy_file_range(fileno(src.get()), &inAt, fileno(dst.get()), nullptr,
                                      static_cast<size_t>(std::min<int64_t>(left, 1 << 30)), 0);
    // Zero means the end of the source, a negative value a failure; the read loop below meets the
    // cause again and reports it.
    if (n <= 0) break;
    left -= n;
  }
  if (left == 0) {
    if (std::fclose(dst.release()) != 0) return DescribeFileError(errno, out, FileAction::kWrite);
    return "";
  }
  if (fseeko(src.get(), inAt, SEEK_SET) != 0 || fseeko(dst.get(), 0, SEEK_END) != 0)
    return DescribeFileError(errno, in, FileAction::kRead);
  std::vector<char> buf(1 << 16);
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
    const size_t got = std::fread(buf.data(), 1, want, src.get());
    if (got == 0) return std::ferror(src.get()) ? DescribeFileError(errno, in, FileAction::kRead) : "the speech ended early";
    if (std::fwrite(buf.data(), 1, got, dst.get()) != got) return DescribeFileError(errno, out, FileAction::kWrite);
    left -= static_cast<int64_t>(got);
  }
  // Closed by hand because buffered bytes may fail to reach the disk only now, and the deleter
  // would ignore that result.
  if (std::fclose(dst.release()) != 0) return DescribeFileError(errno, out, FileAction::kWrite);
  return "";
}

}  // namespace vl
