/*
 * Maps a safetensors file read-only and hands out its tensors by name, as pointers into the
 * mapping where type and alignment allow and as fp32 copies otherwise. Open reads the header
 * length, parses the JSON header and checks each tensor's offsets against its shape and the file
 * size; later reads use those offsets without checking again. HalfData and ReadFloat both go
 * through Shaped, which compares the stored shape with the one the caller expects. Pointers into
 * the mapping end with the SafetensorsFile, whose destructor unmaps it.
 */
#include "engine/local/whisper/safetensors_file.h"

#include "engine/local/whisper/json_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <json/reader.h>
#include <json/value.h>

#include "engine/local/whisper/json_file.h"
#include "support/fd.h"

namespace vl {

namespace {

// A header larger than this is no model we know; refusing it keeps a
// corrupt length from making us parse gigabytes.
constexpr uint64_t kMaxHeader = 100u * 1024 * 1024;

bool ParseType(const std::string& s, TensorType* type, size_t* bytes) {
  if (s == "F32") {
    *type = TensorType::kF32;
    *bytes = 4;
  } else if (s == "F16") {
    *type = TensorType::kF16;
    *bytes = 2;
  } else if (s == "BF16") {
    *type = TensorType::kBF16;
    *bytes = 2;
  } else {
    return false;
  }
  return true;
}

bool ParseTensor(const std::string& name, const Json::Value& v, uint64_t dataSize, TensorInfo* out,
                 std::string* reason) {
  auto fail = [&](const std::string& why) {
    *reason = "tensor " + name + ": " + why;
    return false;
  };
  if (!v.isObject() || !v["dtype"].isString() || !v["shape"].isArray() ||
      !v["data_offsets"].isArray() || v["data_offsets"].size() != 2)
    return fail("malformed entry");
  size_t itemBytes = 0;
  if (!ParseType(v["dtype"].asString(), &out->type, &itemBytes))
    return fail("unsupported type " + v["dtype"].asString());
  uint64_t count = 1;
  for (const Json::Value& d : v["shape"]) {
    if (!d.isUInt64()) return fail("bad shape");
    uint64_t n = d.asUInt64();
    // Dividing finds an overflow before the multiplication can wrap, and the factor 8 leaves room
    // for count * itemBytes below.
    if (n != 0 && count > UINT64_MAX / 8 / n) return fail("shape too large");
    count *= n;
    out->shape.push_back(static_cast<int64_t>(n));
  }
  const Json::Value& off = v["data_offsets"];
  if (!off[0].isUInt64() || !off[1].isUInt64()) return fail("bad data offsets");
  out->begin = off[0].asUInt64();
  out->end = off[1].asUInt64();
  // Offsets count from the end of the header, as dataSize does. Testing begin against end here
  // keeps the subtraction below from wrapping.
  if (out->begin > out->end || out->end > dataSize) return fail("data lies outside the file");
  // An F16 tensor of shape 2x3 has to span exactly 12 bytes; an empty shape counts as one value.
  if (out->end - out->begin != count * itemBytes) return fail("size does not match its shape");
  return true;
}

}  // namespace

int64_t FloatTensor::size() const {
  int64_t n = 1;
  for (int64_t d : shape) n *= d;
  return n;
}

void DropPages(const void* at, size_t bytes) {
  // Only the pages wholly inside the range: a neighbour's values share the
  // partial ones at both ends.
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, a range from address 1000 to 9000 drops only 4096 to 8192.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(at) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(at) + bytes) / page * page;
  // On this read-only file mapping the contents are not lost: a later read faults the pages in
  // from the file again.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

void FloatTensor::Release() {
  if (!owned.empty()) {
    // Swapping with a temporary frees the storage, which clear() would keep as capacity.
    std::vector<float>().swap(owned);
  } else if (data) {
    // With owned empty, data points into the file's mapping, so the pages are given back rather
    // than freed.
    DropPages(data, static_cast<size_t>(size()) * sizeof(float));
  }
  // A second call then finds owned empty and data null, and does nothing.
  data = nullptr;
}

float HalfToFloat(uint16_t h) {
  uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
  uint32_t exp = (h >> 10) & 0x1f;
  uint32_t mant = h & 0x3ff;
  uint32_t bits;
  if (exp == 0x1f) {
    // Infinity has a zero mantissa and NaN a non-zero one; shifting the mantissa keeps them apart.
    bits = sign | 0x7f800000u | (mant << 13);
  } else if (exp != 0) {
    // Rebiases the exponent from 15 to 127, hence 112, and widens the mantissa from 10 to 23 bits:
    // 0x3C00 has exponent 15, which becomes 127, giving 1.0.
    bits = sign | ((exp + 112) << 23) | (mant << 13);
  } else if (mant == 0) {
    bits = sign;
  } else {  // subnormal: normalise
    // Shifts until the leading bit reaches the implicit position, counting in e. For 0x0001 that
    // takes ten shifts, so e ends at 9 and the exponent field is 103, which is 2^-24.
    int e = -1;
    do {
      ++e;
      mant <<= 1;
    } while ((mant & 0x400) == 0);
    bits = sign | (static_cast<uint32_t>(112 - e) << 23) | ((mant & 0x3ff) << 13);
  }
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

float BFloat16ToFloat(uint16_t h) {
  // A bfloat16 is the upper half of an fp32, so the shift alone restores the value.
  uint32_t bits = static_cast<uint32_t>(h) << 16;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::unique_ptr<SafetensorsFile> SafetensorsFile::Open(const std::string& path, std::string* reason) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    *reason = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = path + " is not a regular file";
    return nullptr;
  }
  uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  // Guards the eight length bytes read below and keeps fileSize - 8 from wrapping.
  if (fileSize < 8) {
    *reason = path + " is too short to be a safetensors file (incomplete download?)";
    return nullptr;
  }
  std::unique_ptr<SafetensorsFile> f(new SafetensorsFile);
  void* map = mmap(nullptr, fileSize, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (map == MAP_FAILED) {
    *reason = "cannot map " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // Stored before the header is examined, so that each failure return below unmaps through the
  // destructor.
  f->map_ = map;
  f->mapSize_ = fileSize;
  const unsigned char* bytes = static_cast<const unsigned char*>(map);
  uint64_t headerLen = 0;
  // The length is little-endian, so the bytes are taken from the highest down.
  for (int i = 7; i >= 0; --i) headerLen = (headerLen << 8) | bytes[i];
  // Comparing with fileSize - 8 avoids adding 8 to an unchecked length, which could wrap.
  if (headerLen > kMaxHeader || headerLen > fileSize - 8) {
    *reason = path + ": header length runs past the end of the file (incomplete or corrupt)";
    return nullptr;
  }
  const char* header = reinterpret_cast<const char*>(bytes + 8);
  Json::Value root;
  if (!ParseJsonText(std::string(header, static_cast<size_t>(headerLen)), &root) || !root.isObject()) {
    *reason = path + ": the header is not valid JSON (corrupt file)";
    return nullptr;
  }
  uint64_t dataSize = fileSize - 8 - headerLen;
  for (const std::string& name : root.getMemberNames()) {
    // This reserved key holds free-form text about the file, not a tensor.
    if (name == "__metadata__") continue;
    TensorInfo info;
    std::string why;
    if (!ParseTensor(name, root[name], dataSize, &info, &why)) {
      *reason = path + ": " + why + " (incomplete or corrupt file)";
      return nullptr;
    }
    f->tensors_.emplace(name, std::move(info));
  }
  f->data_ = bytes + 8 + headerLen;
  return f;
}

SafetensorsFile::~SafetensorsFile() {
  if (map_) munmap(map_, mapSize_);
}

const TensorInfo* SafetensorsFile::Find(const std::string& name) const {
  auto it = tensors_.find(name);
  return it == tensors_.end() ? nullptr : &it->second;
}

const TensorInfo* SafetensorsFile::Shaped(const std::string& name, const std::vector<int64_t>& shape,
                                          std::string* reason) const {
  const TensorInfo* info = Find(name);
  if (!info) {
    *reason = "the model has no tensor " + name;
    return nullptr;
  }
  if (info->shape != shape) {
    std::string want, got;
    for (int64_t d : shape) want += (want.empty() ? "" : "x") + std::to_string(d);
    for (int64_t d : info->shape) got += (got.empty() ? "" : "x") + std::to_string(d);
    *reason = "tensor " + name + " has shape " + got + ", expected " + want;
    return nullptr;
  }
  return info;
}

const uint16_t* SafetensorsFile::HalfData(const std::string& name, const std::vector<int64_t>& shape,
                                          std::string* reason) const {
  const TensorInfo* info = Shaped(name, shape, reason);
  // A null for another type leaves reason untouched, as does the alignment test below; only a
  // missing tensor or a wrong shape sets it.
  if (!info || info->type != TensorType::kF16) return nullptr;
  const unsigned char* src = data_ + info->begin;
  if (reinterpret_cast<uintptr_t>(src) % alignof(uint16_t) != 0) return nullptr;
  return reinterpret_cast<const uint16_t*>(src);
}

bool SafetensorsFile::ReadFloat(const std::string& name, const std::vector<int64_t>& shape,
                                FloatTensor* out, std::string* reason) const {
  const TensorInfo* info = Shaped(name, shape, reason);
  if (!info) return false;
  out->shape = shape;
  const unsigned char* src = data_ + info->begin;
  int64_t n = out->size();
  if (info->type == TensorType::kF32) {
    // The header can have any length, so the data may start at an address unfit for floats. When
    // aligned, the tensor borrows the mapping and owned stays empty, which is how Release tells
    // the two cases apart.
    if (reinterpret_cast<uintptr_t>(src) % alignof(float) == 0) {
      out->data = reinterpret_cast<const float*>(src);
      return true;
    }
    out->owned.resize(static_cast<size_t>(n));
    // An empty tensor owns no storage to copy into (its data() is null).
    if (n > 0) std::memcpy(out->owned.data(), src, static_cast<size_t>(n) * 4);
  } else {
    out->owned.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
      // Joining single bytes works at odd addresses too, where a uint16_t load would be
      // misaligned.
      uint16_t h = static_cast<uint16_t>(src[2 * i] | (src[2 * i + 1] << 8));
      out->owned[static_cast<size_t>(i)] =
          info->type == TensorType::kF16 ? HalfToFloat(h) : BFloat16ToFloat(h);
    }
    // Nothing reads the converted values' source again: its pages leave
    // the process rather than stay resident beside the fp32 copy.
    DropPages(src, static_cast<size_t>(n) * 2);
  }
  // Points into owned's buffer, so resizing owned after this would leave data dangling.
  out->data = out->owned.data();
  return true;
}

}  // namespace vl
