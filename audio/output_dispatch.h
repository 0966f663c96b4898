#pragma once
// Choosing the encoder or document writer for a finished job's output.
#include <functional>
#include <string>

#include "audio/audio_converter.h"
#include "audio/audio_tags.h"
#include "model/file_item.h"

namespace vl {

// Writes a Doc or Docx document from a text file (the document helper of
// the text area); true when the document was written.
using DocumentWriter = std::function<bool(const std::string& textPath, const std::string& outPath)>;

// The typed-text job's output: a blank item (16000 Hz, mono, 16-bit) with
// format 0 Mp3, 1 Wav, anything else Amr. Bit rates come from the quality
// value as (quality + 1) x 64 kbit/s.
AudioStatus EncodeTypedTextOutput(const AudioConverter& converter, FormatCode format, const std::string& pcmIn,
                                  const std::string& out, int quality);

// Choices beyond the format for speech: an Mp3 bit rate (0: the one the
// quality gives) and the tags of an Mp3 or Wav.
struct SpeechEncoding {
  int bitrateKbps = 0;
  AudioTags tags;
};

// A list item's output from a copy of the item: 0 Mp3, 1 Wav, 3 the text file
// copied, 4 and 5 the document writer on the text file, 6 Srt, 7 Vtt, 8 Json,
// 9 Tsv and 10 Lrc copied like text (textIn then holds the timed file), 2 and anything else
// Amr. A negative format, or a document format without a writer, fails.
AudioStatus EncodeListOutput(const AudioConverter& converter, const FileItem& item, FormatCode format,
                             const std::string& pcmIn, const std::string& textIn, const std::string& out, int quality,
                             const DocumentWriter& writeDocument, const SpeechEncoding& speech = {});

// Copies a file through a fixed buffer, checking every read and write; the
// copy is deleted when it fails.
AudioStatus CopyTextFile(const std::string& from, const std::string& to);

}  // namespace vl
