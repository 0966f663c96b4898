/*
 * Runs an HTTP server on a thread of its own that plays a model hub for download tests. A file
 * that is put here is stored with its digest, its body and its entry in the catalogue copy; each
 * request is logged, matched to a file and answered directly or through a redirect to a digest
 * address. Fault settings are looked up when a request arrives, so a test can change them between
 * downloads. One mutex guards the maps and the log between the test's thread and the server's
 * workers, and it is not held while a body is streamed.
 */
#include "tests/engine/models/fake_hub.h"

#include <openssl/evp.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/models/model_catalogue.h"

namespace vltest {
namespace {

// Hashes prefix and bytes as one message without joining them, then writes two lower-case digits
// per byte, high half first: 0xAF becomes "af".
std::string Digest(const EVP_MD* md, const std::string& prefix, const std::string& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, md, nullptr);
  EVP_DigestUpdate(ctx, prefix.data(), prefix.size());
  EVP_DigestUpdate(ctx, bytes.data(), bytes.size());
  EVP_DigestFinal_ex(ctx, out, &len);
  EVP_MD_CTX_free(ctx);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < len; ++i) {
    hex += kHex[out[i] >> 4];
    hex += kHex[out[i] & 15];
  }
  return hex;
}

}  // namespace

std::string Sha256Hex(const std::string& bytes) { return Digest(EVP_sha256(), "", bytes); }

// Git hashes a blob behind a header of its size and a NUL: five bytes of content are preceded by
// "blob 5" and a zero byte.
std::string GitBlobSha1Hex(const std::string& bytes) {
  std::string head = "blob " + std::to_string(bytes.size());
  head.push_back('\0');
  return Digest(EVP_sha1(), head, bytes);
}

// A linear congruential generator that relies on unsigned wrap-around. Bits 16 to 23 are taken
// because the lowest bits of such a generator repeat after very few steps. The same seed gives the
// same bytes, and a shorter result is a prefix of a longer one.
std::string PatternBytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 16);
  }
  return s;
}

FakeHub::FakeHub() {
  // Several workers let a trickling reply run while other requests are answered; httplib takes
  // ownership of the pool.
  server_.new_task_queue = [] { return new httplib::ThreadPool(8); };
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
  server_.Get(".*", handler);
  // Binding happens before the thread starts, so the port is known by the time the constructor
  // returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] {
    server_.listen_after_bind();
    // Lets the wait below end even if listening fails at once.
    listenEnded_ = true;
  });
  // stop() takes effect only once the accept loop runs: a hub destroyed
  // before that would leave the loop blocked in accept() for ever.
  while (!server_.is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHub::~FakeHub() {
  // The thread must have ended before the members go, since its handlers use the maps and the
  // mutex.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void FakeHub::Put(const std::string& repo, const std::string& file, const HubFile& f) {
  const std::string sha = Sha256Hex(f.content);
  // Replies are served from this snapshot, not from HubFile::content: changing the content through
  // File() has no effect on them until the file is put again, while the fault settings count from
  // the next request.
  auto body = std::make_shared<const std::string>(f.content);
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = repo + "/" + file;
  files_[key] = f;
  bySha_[sha] = key;
  bodies_[key] = body;
  shaOf_[key] = sha;
  // Entries are changed in place and the vector never grows, so references to the catalogue stay
  // valid. Files the catalogue does not know are served all the same.
  for (vl::ModelEntry& e : catalogue_) {
    if (e.repository != repo) continue;
    for (vl::ModelFileEntry& known : e.files) {
      if (vl::ModelEntry::RepositoryPath(known) != file) continue;
      known.size = f.content.size();
      known.sha256 = sha;
    }
  }
}

bool FakeHub::PutRealModel(const std::string& model, const std::string& folder) {
  const vl::ModelEntry* e = vl::FindCatalogueEntry(model);
  if (!e) return false;
  // Files put before a missing one is met stay in the hub although the result is false.
  for (const vl::ModelFileEntry& f : e->files) {
    std::ifstream in(folder + "/" + f.name, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    HubFile h;
    h.content = bytes.str();
    h.large = f.size > 10000000;
    Put(e->repository, vl::ModelEntry::RepositoryPath(f), h);
  }
  return true;
}

void FakeHub::PutModel(const std::string& model, size_t weightsBytes) {
  const vl::ModelEntry* e = vl::FindCatalogueEntry(model);
  if (!e) return;
  // A seed per file keeps the contents distinct, so no two files share a digest and the lookup by
  // digest stays unambiguous.
  unsigned seed = 1;
  for (const vl::ModelFileEntry& f : e->files) {
    HubFile h;
    h.large = f.name == "model.safetensors";
    h.content = h.large ? PatternBytes(weightsBytes, seed) : "{\"file\": \"" + f.name + "\", \"n\": " + std::to_string(seed) + "}\n";
    Put(e->repository, f.name, h);
    ++seed;
  }
}

// The reference stays valid across later puts because map nodes do not move. It is used outside
// the lock, so change settings only while no request is reading them. An unknown name creates an
// empty entry.
HubFile& FakeHub::File(const std::string& repo, const std::string& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_[repo + "/" + file];
}

std::vector<HubRequest> FakeHub::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<HubRequest> FakeHub::Gets(const std::string& file) const {
  std::vector<HubRequest> out;
  std::lock_guard<std::mutex> lock(mutex_);
  auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (const HubRequest& r : requests_) {
    // httplib sends HEAD requests through the same handler, so the log holds them too.
    if (r.method != "GET") continue;
    std::string key;
    const size_t at = r.path.find("/resolve/main/");
    if (r.path.rfind("/cdn/", 0) == 0) {
      auto it = bySha_.find(r.path.substr(5));
      if (it != bySha_.end()) key = it->second;
    } else if (at != std::string::npos) {
      // "/openai/whisper-tiny/resolve/main/vocab.json" becomes "openai/whisper-tiny/vocab.json";
      // 14 is the length of the marker.
      key = r.path.substr(1, at - 1) + "/" + r.path.substr(at + 14);
      auto it = files_.find(key);
      if (it != files_.end() && it->second.large) key.clear();  // only the redirect
    }
    if (!key.empty() && endsWith(key, file)) out.push_back(r);
  }
  return out;
}

void FakeHub::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

void FakeHub::Log(const httplib::Request& req) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back({req.method, req.path, req.get_header_value("Range")});
}

void FakeHub::Serve(const httplib::Request& req, httplib::Response& res) {
  Log(req);
  if (req.path.rfind("/cdn/", 0) == 0) {
    std::string key;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = bySha_.find(req.path.substr(5));
      if (it != bySha_.end()) key = it->second;
    }
    if (key.empty()) {
      res.status = 404;
      return;
    }
    ServeContent(key, req, res);
    return;
  }
  const std::string marker = "/resolve/main/";
  const size_t at = req.path.find(marker);
  // A position below 2 leaves no room for a repository name after the leading slash.
  if (at == std::string::npos || at < 2) {
    res.status = 404;
    return;
  }
  const std::string key = req.path.substr(1, at - 1) + "/" + req.path.substr(at + marker.size());
  bool large = false, wrong = false;
  long long announced = -1;
  std::string sha;
  size_t size = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(key);
    if (it == files_.end() || it->second.missing) {
      res.status = 404;
      res.set_header("X-Error-Code", "EntryNotFound");
      return;
    }
    large = it->second.large;
    wrong = it->second.wrongChecksum;
    announced = it->second.announcedSize;
    sha = shaOf_[key];
    size = bodies_[key]->size();
  }
  if (!large) {
    ServeContent(key, req, res);
    return;
  }
  // 64 times 'e' has the form of a SHA-256 but does not match; Location keeps the real digest, so
  // the body can still be reached.
  const std::string claimed = wrong ? std::string(64, 'e') : sha;
  res.status = 302;
  res.set_header("Location", "/cdn/" + sha);
  res.set_header("X-Linked-ETag", "\"" + claimed + "\"");
  res.set_header("X-Linked-Size", std::to_string(announced >= 0 ? static_cast<unsigned long long>(announced) : size));
  res.set_header("ETag", "W/\"redirect-" + sha.substr(0, 8) + "\"");
}

// The body with cpp-httplib's range handling; faults cut, slow or spoil it.
void FakeHub::ServeContent(const std::string& key, const httplib::Request& req, httplib::Response& res) {
  std::shared_ptr<const std::string> content;
  bool cut = false, large = false, wrong = false, corrupt = false, none = false;
  int cutAfter = -1, rate = 0;
  size_t slowBytes = SIZE_MAX;
  size_t extra = 0;
  std::string sha;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    HubFile& stored = files_[key];
    // Only a GET uses up one of the cuts; a HEAD has no body to cut.
    if (req.method == "GET" && stored.cutTimes > 0) {
      --stored.cutTimes;
      cut = true;
    }
    content = bodies_[key];
    large = stored.large;
    wrong = stored.wrongChecksum;
    corrupt = stored.corruptBody;
    none = stored.noChecksum;
    cutAfter = stored.cutAfterBytes;
    rate = stored.bytesPerSecond;
    slowBytes = stored.slowBytes;
    extra = stored.extraBytes;
    sha = shaOf_[key];
  }
  if (!content) content = std::make_shared<const std::string>();
  // Extra bytes and the spoiled byte go into copies, so the stored body stays intact for later
  // requests.
  if (extra > 0) content = std::make_shared<const std::string>(*content + PatternBytes(extra, 99));
  if (corrupt && !content->empty()) {
    auto spoiled = std::make_shared<std::string>(*content);
    (*spoiled)[spoiled->size() / 2] ^= 0x20;
    content = spoiled;
  }
  // For a plain file the tag is computed from the bytes about to be sent, spoiled or not, so such
  // damage shows only against the catalogue's digest. A large file keeps the digest it was put
  // with.
  const std::string etag = large ? sha : GitBlobSha1Hex(*content);
  const std::string claimed = wrong ? (large ? std::string(64, 'e') : std::string(40, 'e')) : etag;
  if (!none) res.set_header("ETag", "\"" + claimed + "\"");
  res.set_header("Accept-Ranges", "bytes");
  const size_t cutAt = cut ? static_cast<size_t>(cutAfter) : SIZE_MAX;
  // Counts the bytes of this reply, not the position in the file: with a cut after 100000, a range
  // starting at 100000 breaks off at 200000. It is shared because the provider runs after this
  // function has returned.
  auto sent = std::make_shared<size_t>(0);
  res.set_content_provider(
      content->size(), "application/octet-stream",
      [content, cutAt, rate, slowBytes, sent](size_t offset, size_t length, httplib::DataSink& sink) {
        size_t chunk = std::min<size_t>(length, 16384);
        if (rate > 0 && *sent < slowBytes) {  // a twentieth of the rate every 50 ms
          // At least one byte goes out per step: a rate of 2 gives 2 / 20 = 0, raised to 1, which
          // makes 20 bytes a second.
          chunk = std::min<size_t>(length, static_cast<size_t>(std::max(1, rate / 20)));
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // With a cut at 20000 the first 16384 bytes go out whole; the next chunk would pass the
        // limit, so only 3616 more are sent.
        if (*sent + chunk > cutAt) {
          const size_t last = cutAt - *sent;
          if (last > 0) sink.write(content->data() + offset, last);
          return false;  // closes the connection mid-body
        }
        if (!sink.write(content->data() + offset, chunk)) return false;
        *sent += chunk;
        return true;
      });
}

}  // namespace vltest
