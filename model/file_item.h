#pragma once
// The record of one file in the conversion list, and the user's choices for
// a job. Plain values, copied by value between the list and the workers.
#include <cstdint>
#include <string>

#include "model/codes.h"
#include "model/speech_file_options.h"

namespace vl {

struct FileItem {
  std::string fileName;       // source's file name with extension
  std::string baseName;       // fileName without its last "." part
  std::string displayName;    // copy of fileName
  std::string outputPath;     // output folder, then the output file's path
  std::string pcmPath;        // temp + baseName + "_pcm.pcm"
  std::string sourcePath;     // the path the user added
  std::string middlePcmPath;  // temp + baseName + "_middle.pcm", made unique
  ConversionMode mode = ConversionMode::kTextToSpeech;
  bool previewItem = false;   // set on try-listen copies: no progress reports
  std::string sizeText;       // FormatFileSize(fileSize)
  uint64_t fileSize = 0;
  TextEncoding textEncoding = TextEncoding::kAnsi;
  std::string readProblem;    // why the text could not be read, when the probe knows more than "unreadable"
  int segmentCount = 0;
  int64_t charCount = 0;
  std::string previewPath;
  std::string decodedPcmPath;  // temp + baseName + ".pcm"
  std::string workPath;        // the file the jobs read; the list's key
  FormatCode kind = FormatCode::kUnsupported;
  int64_t totalSamples = 0;    // samples per channel of the decoded PCM
  int durationSeconds = 0;
  int sampleRate = 16000;
  int bitsPerSample = 16;
  int channels = 1;
  bool probed = false;
  bool decoded = false;
};

// The blank item: empty strings, 16000 Hz, 16 bits, mono, flags clear.
inline FileItem BlankItem() { return FileItem{}; }

// The item for a path the user added, in the given mode. Its intermediates
// are named in workFolder (the process's run folder; "" = the temporary
// folder). A .doc or .docx source gets its own reserved, private text file
// there as work path; when that cannot be reserved the work path is left
// empty and the item must not be listed.
FileItem MakeFileItem(const std::string& path, ConversionMode mode, const std::string& workFolder = "");

struct ConversionSettings {
  ConversionMode mode = ConversionMode::kTextToSpeech;
  FormatCode outputKind = FormatCode::kMp3;
  std::string voice = "0";     // "0" std female, "1" std male, "4" emotional female, "3" emotional male
  std::string speed = "4";
  std::string volume = "4";
  std::string pitch = "4";
  std::string devPid = "1537";  // "1537" Chinese, "1737" English
  std::string language = "zh";
  std::string textSourceFile;   // the file holding the typed text
  bool preview = false;
  std::string textOutput;       // typed-text output folder, then the written file
  std::string textOutputStem;   // the typed text's output name; "" = "vlconverter"
  // Subtitle cues cut from words: at most this long and this many
  // characters per line (two lines); 0 = the user's settings (7 s, 42).
  double maxCueSeconds = 0;
  int maxLineChars = 0;
  SpeechFileOptions speechFiles;  // text to speech: subtitles, tags, rate, splitting
};

}  // namespace vl
