#pragma once
// A model hub on a free loopback port, speaking the hub's URL shapes:
// "/<repo>/resolve/main/<file>" answers plain files itself with their git
// blob id as ETag, and answers large files with a redirect to "/cdn/<sha256>"
// that carries X-Linked-ETag and X-Linked-Size, as the real hub does. Ranges
// are served by cpp-httplib's own range code. Faults per file: a cut
// connection, a slow trickle, a wrong checksum, a 404.
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/models/model_catalogue.h"

namespace vltest {

struct HubFile {
  std::string content;
  bool large = false;       // served through the redirect, checksum sha256
  int cutAfterBytes = -1;   // >= 0: the connection is closed after this many body bytes
  int cutTimes = 0;         // ... for this many GET requests
  int bytesPerSecond = 0;   // > 0: the body trickles (kill tests)
  size_t slowBytes = SIZE_MAX;  // ... for this many bytes of each reply, then flows
  bool wrongChecksum = false;  // the hub names a checksum the content does not have
  bool noChecksum = false;     // no ETag at all, as some mirrors serve
  bool corruptBody = false;    // a byte of the body differs from the file the hub names
  bool missing = false;     // 404
  long long announcedSize = -1;  // >= 0: the size a large file's redirect announces instead of the real one
  size_t extraBytes = 0;         // the body goes on this far past the file the hub names
};

struct HubRequest {
  std::string method;
  std::string path;
  std::string range;  // the Range header, "" when none
};

class FakeHub {
 public:
  FakeHub();
  ~FakeHub();
  FakeHub(const FakeHub&) = delete;
  FakeHub& operator=(const FakeHub&) = delete;

  // Adds or replaces a file of a repository, e.g. ("openai/whisper-tiny", "config.json").
  void Put(const std::string& repo, const std::string& file, const HubFile& f);
  // Every file of the catalogue entry `model`, with made-up content of a
  // few bytes (the weights a few hundred kilobytes).
  void PutModel(const std::string& model, size_t weightsBytes = 300000);
  // Every file of the catalogue entry `model` from a folder holding the
  // real files; false when one is missing there.
  bool PutRealModel(const std::string& model, const std::string& folder);
  HubFile& File(const std::string& repo, const std::string& file);
  // The built-in catalogue with the sizes and SHA-256 of the files put
  // here (what they were put as, whatever faults they serve with). Kept in
  // place by every Put, so a store may hold it.
  const std::vector<vl::ModelEntry>& Catalogue() const { return catalogue_; }

  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<HubRequest> Requests() const;
  // GET requests whose path ends with `file` (after the redirect for large ones).
  std::vector<HubRequest> Gets(const std::string& file) const;
  void ClearRequests();

 private:
  void Serve(const httplib::Request& req, httplib::Response& res);
  void ServeContent(const std::string& key, const httplib::Request& req, httplib::Response& res);
  void Log(const httplib::Request& req);

  httplib::Server server_;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, HubFile> files_;          // "repo/file"
  std::map<std::string, std::string> bySha_;      // sha256 -> "repo/file"
  std::map<std::string, std::shared_ptr<const std::string>> bodies_;  // "repo/file" -> content
  std::map<std::string, std::string> shaOf_;      // "repo/file" -> sha256
  std::vector<vl::ModelEntry> catalogue_ = vl::ModelCatalogue();
  std::vector<HubRequest> requests_;
};

std::string Sha256Hex(const std::string& bytes);
std::string GitBlobSha1Hex(const std::string& bytes);
// Deterministic bytes that differ from position to position.
std::string PatternBytes(size_t n, unsigned seed);

}  // namespace vltest
