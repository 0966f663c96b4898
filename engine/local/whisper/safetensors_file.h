#pragma once
// Read-only view of a safetensors file: an 8-byte little-endian header
// length, a JSON header naming each tensor's type, shape and byte range,
// then the raw tensor bytes. The file is mapped, never read whole.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vl {

enum class TensorType { kF32, kF16, kBF16 };

struct TensorInfo {
  TensorType type = TensorType::kF32;
  std::vector<int64_t> shape;
  uint64_t begin = 0;  // byte range inside the data section
  uint64_t end = 0;
};

// Tensor values as fp32: either pointing into the mapping (fp32, aligned)
// or converted into owned storage.
struct FloatTensor {
  const float* data = nullptr;
  std::vector<int64_t> shape;
  std::vector<float> owned;
  int64_t size() const;
  // Gives the values' memory back once nothing reads them any more (a
  // layer kept in another form): owned storage is freed, mapped pages are
  // dropped from the process (the file stays mapped, so a later read would
  // only fault them in again). The shape stays; data is null afterwards.
  void Release();
};

class SafetensorsFile {
 public:
  // Maps the file and checks every tensor's range against it. Null with a
  // reason on a missing, short or malformed file.
  static std::unique_ptr<SafetensorsFile> Open(const std::string& path, std::string* reason);
  ~SafetensorsFile();
  SafetensorsFile(const SafetensorsFile&) = delete;
  SafetensorsFile& operator=(const SafetensorsFile&) = delete;

  const TensorInfo* Find(const std::string& name) const;
  const std::map<std::string, TensorInfo>& tensors() const { return tensors_; }

  // The named tensor as fp32 with exactly the expected shape; false with a
  // reason when it is absent or shaped otherwise.
  bool ReadFloat(const std::string& name, const std::vector<int64_t>& shape, FloatTensor* out,
                 std::string* reason) const;

  // The named fp16 tensor's values in the mapping, with exactly the
  // expected shape; null when the file holds it in another type (or
  // misaligned), and null with a reason when it is absent or misshapen.
  const uint16_t* HalfData(const std::string& name, const std::vector<int64_t>& shape, std::string* reason) const;

 private:
  SafetensorsFile() = default;
  // The named tensor when it has exactly that shape; null with a reason.
  const TensorInfo* Shaped(const std::string& name, const std::vector<int64_t>& shape, std::string* reason) const;
  const unsigned char* data_ = nullptr;  // start of the tensor bytes
  void* map_ = nullptr;
  size_t mapSize_ = 0;
  std::map<std::string, TensorInfo> tensors_;
};

// Gives the mapped pages of a read-only range back (see Release).
void DropPages(const void* at, size_t bytes);

// Half-precision bit patterns to fp32.
float HalfToFloat(uint16_t h);
float BFloat16ToFloat(uint16_t h);

}  // namespace vl
