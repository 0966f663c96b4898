#include "tests/engine/models/fake_hub.h"

#include <openssl/evp.h>

#include <chrono>

#include "engine/models/model_catalogue.h"

namespace vltest {
namespace {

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

std::string GitBlobSha1Hex(const std::string& bytes) {
  std::string head = "blob " + std::to_string(bytes.size());
  head.push_back('\0');
  return Digest(EVP_sha1(), head, bytes);
}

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
  server_.new_task_queue = [] { return new httplib::ThreadPool(8); };
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
  server_.Get(".*", handler);
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

FakeHub::~FakeHub() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void FakeHub::Put(const std::string& repo, const std::string& file, const HubFile& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = repo + "/" + file;
  files_[key] = f;
  bySha_[Sha256Hex(f.content)] = key;
}

void FakeHub::PutModel(const std::string& model, size_t weightsBytes) {
  const vl::ModelEntry* e = vl::FindCatalogueEntry(model);
  if (!e) return;
  unsigned seed = 1;
  for (const vl::ModelFileEntry& f : e->files) {
    HubFile h;
    h.large = f.name == "model.safetensors";
    h.content = h.large ? PatternBytes(weightsBytes, seed) : "{\"file\": \"" + f.name + "\", \"n\": " + std::to_string(seed) + "}\n";
    Put(e->repository, f.name, h);
    ++seed;
  }
}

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
    if (r.method != "GET") continue;
    std::string key;
    const size_t at = r.path.find("/resolve/main/");
    if (r.path.rfind("/cdn/", 0) == 0) {
      auto it = bySha_.find(r.path.substr(5));
      if (it != bySha_.end()) key = it->second;
    } else if (at != std::string::npos) {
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
  if (at == std::string::npos || at < 2) {
    res.status = 404;
    return;
  }
  const std::string key = req.path.substr(1, at - 1) + "/" + req.path.substr(at + marker.size());
  HubFile f;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(key);
    if (it == files_.end() || it->second.missing) {
      res.status = 404;
      res.set_header("X-Error-Code", "EntryNotFound");
      return;
    }
    f = it->second;
  }
  if (!f.large) {
    ServeContent(key, req, res);
    return;
  }
  const std::string sha = Sha256Hex(f.content);
  const std::string claimed = f.wrongChecksum ? Sha256Hex(f.content + "x") : sha;
  res.status = 302;
  res.set_header("Location", "/cdn/" + sha);
  res.set_header("X-Linked-ETag", "\"" + claimed + "\"");
  res.set_header("X-Linked-Size", std::to_string(f.content.size()));
  res.set_header("ETag", "W/\"redirect-" + sha.substr(0, 8) + "\"");
}

// The body with cpp-httplib's range handling; faults cut or slow it.
void FakeHub::ServeContent(const std::string& key, const httplib::Request& req, httplib::Response& res) {
  HubFile f;
  bool cut = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    HubFile& stored = files_[key];
    f = stored;
    if (req.method == "GET" && stored.cutTimes > 0) {
      --stored.cutTimes;
      cut = true;
    }
  }
  const std::string etag = f.large ? Sha256Hex(f.content) : (f.wrongChecksum ? GitBlobSha1Hex(f.content + "x") : GitBlobSha1Hex(f.content));
  const std::string claimed = f.large && f.wrongChecksum ? Sha256Hex(f.content + "x") : etag;
  res.set_header("ETag", "\"" + claimed + "\"");
  res.set_header("Accept-Ranges", "bytes");
  auto content = std::make_shared<std::string>(f.content);
  const size_t cutAt = cut ? static_cast<size_t>(f.cutAfterBytes) : SIZE_MAX;
  const int rate = f.bytesPerSecond;
  auto sent = std::make_shared<size_t>(0);
  res.set_content_provider(
      content->size(), "application/octet-stream",
      [content, cutAt, rate, sent](size_t offset, size_t length, httplib::DataSink& sink) {
        size_t chunk = std::min<size_t>(length, 16384);
        if (rate > 0) {  // a twentieth of the rate every 50 ms
          chunk = std::min<size_t>(length, static_cast<size_t>(std::max(1, rate / 20)));
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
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
