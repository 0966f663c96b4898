/*
 * Fetches the text by the output's format: kDoc and kDocx go through the helper, which writes a
 * text copy, and other formats are read directly. Both ways end in ReadPlain, which applies the
 * size limit.
 */
#include "ui/recognised_text.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "model/codes.h"
#include "model/unique_path.h"
#include "support/paths.h"
#include "text/document_helper.h"

namespace vlui {
namespace {

bool ReadPlain(const std::string& path, std::string* text, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = path + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  bytes.resize(kRecognisedTextLimit);
  in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the limit ends the read with eof and fail set but not bad, so it counts as
  // success; gcount cuts the buffer to what came.
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    *why = path + ": the file could not be read";
    return false;
  }
  *text = std::move(bytes);
  return true;
}

}  // namespace

bool ReadRecognisedText(const std::string& output, const std::string& runFolder, std::chrono::milliseconds helperLimit,
                        std::string* text, std::string* why) {
  const vl::FormatCode kind = vl::GetFormatCode(output, vl::ConversionMode::kTextToSpeech);
  if (kind != vl::FormatCode::kDoc && kind != vl::FormatCode::kDocx) return ReadPlain(output, text, why);
  // A private text copy, gone as soon as it is read.
  const std::string copy = vl::MakeUniquePath(vl::JoinPath(runFolder, "recognised.txt"), true, 0600);
  if (copy.empty()) {
    *why = "no text copy could be made in " + runFolder;
    return false;
  }
  const bool ok = vl::RunDocumentHelper(output, copy, helperLimit, why) && ReadPlain(copy, text, why);
  // Runs on failure too, so the copy also goes when the helper or the read failed.
  unlink(copy.c_str());
  return ok;
}

}  // namespace vlui
