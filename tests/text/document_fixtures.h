#pragma once
// Helpers for the document tests: running a program with its stderr
// captured, compound (OLE2) files and zip packages made on the spot, and
// text normalisation for comparing what different programs write.
#include <map>
#include <string>
#include <vector>

namespace vltest {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs argv (argv[0] an absolute path or a name on PATH) without a shell.
RunResult RunCaptured(const std::vector<std::string>& argv);

// The freshly built helper.
std::string HelperPath();
// Runs the helper on the two paths.
RunResult RunHelper(const std::string& in, const std::string& out);

// A compound file with the given streams; false when libgsf fails.
bool WriteOle(const std::string& path, const std::map<std::string, std::string>& streams);
// One stream of a compound file; empty when missing.
std::string ReadOleStream(const std::string& path, const std::string& name);
// Rewrites one stream of a compound file, keeping the others.
bool RewriteOleStream(const std::string& path, const std::string& name, const std::string& data);

struct ZipPart {
  std::string name;
  std::string data;
  bool encrypted = false;
};
bool WriteZip(const std::string& path, const std::vector<ZipPart>& parts);

// Drops a leading mark, turns CR LF into LF and drops trailing line breaks.
std::string NormaliseText(std::string text);
// Lines with their trailing blanks removed, empty lines dropped, tabs as
// blanks and runs of blanks as one: what text dumpers that lay out
// paragraphs (antiword, catdoc) agree on.
std::vector<std::string> ContentLines(const std::string& text);

// A mixed text: Chinese and English, tabs, empty lines, XML specials.
std::string SampleText(size_t lines);

}  // namespace vltest
