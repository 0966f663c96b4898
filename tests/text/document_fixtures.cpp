/*
 * Starts programs and collects their output, builds and edits compound files with libgsf and
 * packages with libzip, and brings texts into a form that can be compared. A run goes from
 * RunHelper to RunCaptured, which spawns the program, drains both pipes and only then waits for
 * it. Editing one stream means reading all the streams into a map and writing the whole file
 * again. Nothing is kept between calls except the files at the given paths.
 */
#include "tests/text/document_fixtures.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <sstream>

#include "tests/common/test_support.h"

// POSIX leaves this declaration to the program. It is handed to the spawn call so that the child
// gets the environment of the tests.
extern char** environ;

namespace vltest {
namespace {

// Waits on both pipes at once. Reading one to its end first could hang: the child would block on
// the other pipe once that is full. It ends when both pipes are closed, when poll fails, or after
// 60 seconds in which neither has anything to report.
void ReadBoth(int outFd, int errFd, std::string& out, std::string& err) {
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (poll(fds, 2, 60000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up counts as ready, because a closed pipe may report only that, and the read is
      // what finds the end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
      } else {
        // End of file and a read error are treated alike. poll skips a negative descriptor, so the
        // other pipe can go on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

// The exit code keeps its initial -1 when a pipe or the program cannot be made, and also when a
// signal ended the program.
RunResult RunCaptured(const std::vector<std::string>& argv) {
  RunResult r;
  std::vector<char*> args;
  // The pointers lead into the caller's strings, which outlive the call. The cast is there because
  // the spawn function takes pointers to non-const characters.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0) return r;
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write ends before reading. While it held them, the pipes would
  // never report their end.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc == 0) ReadBoth(outPipe[0], errPipe[0], r.out, r.err);
  close(outPipe[0]);
  close(errPipe[0]);
  if (rc != 0) return r;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

std::string HelperPath() { return BinDir() + "/build_3party"; }

RunResult RunHelper(const std::string& in, const std::string& out) {
  return RunCaptured({HelperPath(), in, out});
}

bool WriteOle(const std::string& path, const std::map<std::string, std::string>& streams) {
  gsf_init();
  GsfOutput* file = gsf_output_stdio_new(path.c_str(), nullptr);
  if (!file) return false;
  GsfOutfile* ole = gsf_outfile_msole_new(file);
  bool ok = ole != nullptr;
  for (const auto& [name, data] : streams) {
    if (!ok) break;
    GsfOutput* child = gsf_outfile_new_child(ole, name.c_str(), FALSE);
    ok = child && gsf_output_write(child, data.size(), reinterpret_cast<const guint8*>(data.data()));
    if (child) {
      // Each stream is closed before the container is, and the container before the file it writes
      // to. The clean-up also runs after a failure, which is why the loop breaks and does not
      // return.
      gsf_output_close(child);
      g_object_unref(child);
    }
  }
  if (ole) {
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
  }
  // Closing the container may already have closed the file under it, so that is asked first.
  if (!gsf_output_is_closed(file)) gsf_output_close(file);
  g_object_unref(file);
  return ok;
}

namespace {

// Gives an empty map both for a file that cannot be opened and for one that is no compound file.
// Only the top level is walked.
std::map<std::string, std::string> ReadOleStreams(const std::string& path) {
  std::map<std::string, std::string> streams;
  gsf_init();
  GsfInput* file = gsf_input_stdio_new(path.c_str(), nullptr);
  if (!file) return streams;
  GsfInfile* ole = gsf_infile_msole_new(file, nullptr);
  if (ole) {
    for (int i = 0; i < gsf_infile_num_children(ole); ++i) {
      GsfInput* child = gsf_infile_child_by_index(ole, i);
      if (!child) continue;
      std::string data(static_cast<size_t>(gsf_input_size(child)), '\0');
      if (!data.empty()) gsf_input_read(child, data.size(), reinterpret_cast<guint8*>(&data[0]));
      streams[gsf_infile_name_by_index(ole, i)] = data;
      g_object_unref(child);
    }
    g_object_unref(ole);
  }
  g_object_unref(file);
  return streams;
}

}  // namespace

std::string ReadOleStream(const std::string& path, const std::string& name) {
  auto streams = ReadOleStreams(path);
  auto it = streams.find(name);
  return it == streams.end() ? "" : it->second;
}

bool RewriteOleStream(const std::string& path, const std::string& name, const std::string& data) {
  auto streams = ReadOleStreams(path);
  if (streams.empty()) return false;
  // A name the file does not have yet is added as a new stream.
  streams[name] = data;
  return WriteOle(path, streams);
}

bool WriteZip(const std::string& path, const std::vector<ZipPart>& parts) {
  int err = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!zip) return false;
  for (const ZipPart& p : parts) {
    // The 0 tells libzip not to free the buffer. It reads the data only in zip_close, so the parts
    // have to stay alive until then.
    zip_source_t* src = zip_source_buffer(zip, p.data.data(), p.data.size(), 0);
    zip_int64_t index = src ? zip_file_add(zip, p.name.c_str(), src, ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      // The archive takes over the source only when the part is added; after a failure it still
      // belongs to this function.
      if (src) zip_source_free(src);
      zip_discard(zip);
      return false;
    }
    if (p.encrypted &&
        zip_file_set_encryption(zip, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "secret") != 0) {
      zip_discard(zip);
      return false;
    }
  }
  // The file is written here, so trouble with the data or the disk shows up only in this result.
  return zip_close(zip) == 0;
}

std::string NormaliseText(std::string text) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped and a lone one stays: "a\r\nb\rc\n\n" becomes
    // "a\nb\rc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::vector<std::string> ContentLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(NormaliseText(text));
  std::string line;
  while (std::getline(in, line)) {
    std::string squeezed;
    for (char c : line) {
      if (c == '\t' || c == '\r') c = ' ';
      // Skips a blank at the start of the line or after another blank, so "  a\t b " becomes "a b"
      // once the last blank is taken off too.
      if (c == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
      squeezed += c;
    }
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    if (!squeezed.empty()) lines.push_back(squeezed);
  }
  return lines;
}

std::string SampleText(size_t lines) {
  static const char* const kLines[] = {
      "第一行：你好，世界。",
      "English line with a\ttab and  two blanks",
      "",
      "混合 mixed 文本 & <xml> \"quotes\" 'apostrophes'",
      "数字 12345，标点！？；",
      "",
      "last line of the block 最后一行",
  };
  std::string text;
  // Goes round the block again when it runs out, and ends each line with a line break, the last
  // one included.
  for (size_t i = 0; i < lines; ++i) {
    text += kLines[i % (sizeof kLines / sizeof kLines[0])];
    text += '\n';
  }
  return text;
}

}  // namespace vltest
