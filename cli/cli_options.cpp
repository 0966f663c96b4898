/*
 * Declares the command line, then turns the parsed result into options that a run can use. The
 * order is DeclareOptions, the parse, ResolveCommand, TakeStandardInput and CheckOptions, since
 * each step reads fields that an earlier one filled in the shared CliOptions. The parser checks
 * single values; rules that span several options, or need the file system, are left to the last
 * two functions, which return the usage error as text.
 */
#include "cli/cli_options.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include "cli/batch_paths.h"
#include "cli/whole_number_check.h"

namespace vlcli {
namespace {

// Kept apart from DeclareCommon because tts and stt take this option and probe does not.
void DeclareModelsFolder(CLI::App& sub, CliOptions& o) {
  sub.add_option("--models", o.modelsFolder, "models folder (default: setting ModelsFolder, else the data folder)");
}

void DeclareCommon(CLI::App& sub, CliOptions& o) {
  sub.add_option("--service", o.service, "speech engine: auto (cloud when credentials are set), local or cloud; default: Engine in the settings")
      ->check(CLI::IsMember({"auto", "local", "cloud"}));
  sub.add_option("--settings", o.settingsFile, "settings file to use instead of the user's config.ini");
  sub.add_flag("--json", o.json, "one JSON object per file on stdout, and a closing summary object");
  sub.add_flag("-q,--quiet", o.quiet, "no progress, only errors");
}

// The help text is passed in because the default folder differs: tts can also have typed text,
// which has no source file to be written next to.
void DeclareConversion(CLI::App& sub, CliOptions& o, const char* outHelp) {
  sub.add_option("-o,--out", o.outFolder, outHelp);
  sub.add_flag("--skip-existing", o.skipExisting,
               "skip a file whose output (by its usual name) already exists, so a rerun finishes a stopped batch "
               "(default: write beside it under the next free name)");
}

// stat follows links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

void DeclareOptions(CLI::App& app, CliOptions& o) {
  // Exactly one sub-command must be given. A sub-command copies the option defaults of its parent
  // when it is added, so the line below has to run before the first add_subcommand.
  app.require_subcommand(1);
  // --help shows each option's default beside it.
  app.option_defaults()->always_capture_default();

  CLI::App* probe = app.add_subcommand("probe", "show what the program reads from each file");
  probe->add_option("PATH", o.paths, "files or folders")->required();
  DeclareCommon(*probe, o);

  CLI::App* tts = app.add_subcommand("tts", "text files (.txt .doc .docx) or typed text to speech");
  tts->add_option("-f,--format", o.audioFormat, "output audio format")
      ->check(CLI::IsMember({"mp3", "wav", "amr"}));
  tts->add_option("-v,--voice", o.voice,
                  "0 standard female, 1 standard male, 2 emotional female, 3 emotional male")
      ->check(WholeNumber(0, 3));
  // Speed, volume and pitch are whole numbers here; SettingsOf in the conversion command turns
  // them into decimal strings.
  tts->add_option("--speed", o.speed, "0..9")->check(WholeNumber(0, 9));
  tts->add_option("--volume", o.volume, "0..9")->check(WholeNumber(0, 9));
  tts->add_option("--pitch", o.pitch, "0..9")->check(WholeNumber(0, 9));
  DeclareConversion(*tts, o,
                    "output folder (default: next to each source; the current folder for --text and standard input)");
  tts->add_option("--text", o.text, "convert this text instead of (or besides) files; written as speech.<format>");
  // Not required, unlike PATH in probe and stt, because --text alone is enough. CheckOptions
  // refuses a run that has neither.
  tts->add_option("PATH", o.paths, "files or folders; - reads the text from standard input");
  DeclareSpeechFileFlags(*tts, o.speechFiles);
  DeclareCommon(*tts, o);
  DeclareModelsFolder(*tts, o);

  CLI::App* stt = app.add_subcommand("stt", "recordings (.mp3 .wav .amr) to text");
  stt->add_option("-f,--format", o.textFormat, "output document format")
      ->check(CLI::IsMember({"txt", "doc", "docx", "srt", "vtt", "json", "tsv", "lrc"}));
  stt->add_option("-l,--language", o.language,
                  "auto, zh, en or another code a Whisper model knows (default: auto with a Whisper model installed; "
                  "en with pocketsphinx; zh with the cloud service, which reads zh and en only)");
  // The check runs on values the user gives, not on the field's initial value. So 0 can mean "not
  // given" although --beam 0 is refused; the same holds for --jobs, --max-cue-seconds and
  // --max-line-chars.
  stt->add_option("--beam", o.beam, "Whisper: beams of the search (default 1: greedy)")->check(CLI::Range(1, 16));
  stt->add_option("-j,--jobs", o.jobs, "local engine instances at once (default: one per core, as many as half the available memory holds)")
      ->check(WholeNumber(1, 256));
  stt->add_option("--max-cue-seconds", o.maxCueSeconds,
                  "longest subtitle cue in seconds, cues cut between words (default: MaxCueSeconds in the settings, 7)")
      ->check(CLI::Range(1.0, 60.0));
  stt->add_option("--max-line-chars", o.maxLineChars,
                  "characters per subtitle line, two lines a cue (default: MaxLineChars in the settings, 42)")
      ->check(WholeNumber(8, 200));
  DeclareConversion(*stt, o, "output folder (default: next to each source)");
  stt->add_option("--model", o.model, "installed Whisper model for this run, e.g. whisper-large-v3-turbo "
                                      "(default: whisper-small for Chinese, whisper-base for English)");
  stt->add_option("PATH", o.paths, "files or folders")->required();
  DeclareCommon(*stt, o);
  DeclareModelsFolder(*stt, o);
}

void ResolveCommand(CLI::App& app, CliOptions& o) {
  if (app.got_subcommand("probe")) o.command = Command::kProbe;
  if (app.got_subcommand("tts")) o.command = Command::kTts;
  if (app.got_subcommand("stt")) o.command = Command::kStt;
  // Finds the declared sub-command even when another one was parsed; its count is then 0. Counting
  // the option, rather than testing o.text, tells an empty --text from none at all, which
  // CheckOptions relies on.
  CLI::App* tts = app.get_subcommand("tts");
  o.textGiven = tts->count("--text") > 0;
}

// Has to run after ResolveCommand, which sets the command and textGiven, and before CheckOptions,
// which would look up "-" as a file. The options change only once all checks have passed, so an
// error leaves them as they were.
std::string TakeStandardInput(CliOptions& o, FILE* in) {
  if (o.command != Command::kTts) return "";
  std::vector<std::string> files;
  int dashes = 0;
  for (const std::string& p : o.paths) {
    if (p == "-")
      ++dashes;
    else
      files.push_back(p);
  }
  if (dashes == 0) return "";
  if (dashes > 1) return "- (standard input) can be named once";
  // textGiven still means --text alone at this point; it is set for standard input further down.
  if (o.textGiven) return "give the text either with --text or on standard input (-), not both";
  std::string text;
  char buffer[65536];
  // Appending by length keeps zero bytes in the input. fread returns 0 at the end of the input and
  // on an error alike, so ferror has to tell them apart afterwards.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  if (std::ferror(in)) return "standard input could not be read";
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    return "standard input is empty: there is nothing to convert";
  // The paths without the dash replace the old list, so "tts a.txt -" converts a.txt and the typed
  // text in one run.
  o.paths = files;
  o.text = text;
  o.textGiven = true;
  o.textFromStdin = true;
  return "";
}

std::string CheckOptions(const CliOptions& o) {
  // "tts -" passes although its path list is now empty, because TakeStandardInput has set
  // textGiven. The parser already demands a PATH for the other two commands.
  if (o.command == Command::kTts && o.paths.empty() && !o.textGiven)
    return "tts needs a file, a folder or --text TEXT";
  // This can only be an empty --text: blank standard input was refused before it reached o.text.
  if (o.textGiven && o.text.empty()) return "--text is empty: there is nothing to convert";
  // probe gives every path a line of its own, the unusable ones included.
  if (o.command != Command::kProbe) {
    for (const std::string& p : o.paths) {
      const std::string missing = MissingPathReason(p);
      if (!missing.empty()) return missing;
    }
  }
  if (!o.settingsFile.empty() && !Exists(o.settingsFile))
    return "no such settings file: " + o.settingsFile;
  return "";
}

}  // namespace vlcli
