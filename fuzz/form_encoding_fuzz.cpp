// The request texts both ways: what the client's encoders make, the
// service's decoders read back unchanged (form fields, query strings,
// Base64 of the recognition document), and the decoders never accept a
// broken escape or a Base64 text no encoder makes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "cloud/base64.h"
#include "cloud/http_text.h"
#include "engine/server/base64_decode.h"
#include "engine/server/url_form.h"
#include "fuzz/fuzz_check.h"

namespace {

bool OnlyUnreservedOrEscapes(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~';
    if (!unreserved && c != '%') return false;
  }
  return true;
}

void CheckFields(FuzzedDataProvider& in) {
  vl::ParamMap fields;
  const int count = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < count; ++i) {
    std::string key = in.ConsumeRandomLengthString(32);
    fields[key] = in.ConsumeRandomLengthString(64);
  }
  const std::string form = vl::EncodeFormFields(fields);
  std::map<std::string, std::string> decoded;
  FUZZ_CHECK(vl::ParseUrlEncoded(form, decoded));
  FUZZ_CHECK(decoded == fields);

  for (const auto& [key, value] : fields) {
    const std::string escaped = vl::EscapeComponent(value);
    FUZZ_CHECK(OnlyUnreservedOrEscapes(escaped));
    std::string back;
    FUZZ_CHECK(vl::DecodeComponent(escaped, back) && back == value);
  }

  const std::string url = in.ConsumeBool() ? "http://127.0.0.1/server_api" : "local://x/p?a=1";
  const std::string withQuery = vl::AppendQuery(&fields, url);
  if (fields.empty()) {
    FUZZ_CHECK(withQuery == url);
    return;
  }
  const size_t q = withQuery.find('?');
  FUZZ_CHECK(q != std::string::npos);
  std::map<std::string, std::string> fromQuery;
  FUZZ_CHECK(vl::ParseUrlEncoded(withQuery.substr(q + 1), fromQuery));
  for (const auto& [key, value] : fields) {
    if (key == "a") continue;  // the URL's own field comes first
    FUZZ_CHECK(fromQuery.count(key) && fromQuery[key] == value);
  }
}

void CheckBase64(const std::string& bytes) {
  const std::string text =
      vl::Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  FUZZ_CHECK(text.size() % 4 == 0);
  std::string back;
  FUZZ_CHECK(vl::Base64Decode(text, back) && back == bytes);
  // Without its padding the engine's lenient mode still reads it.
  std::string unpadded = text;
  while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
  FUZZ_CHECK(vl::Base64Decode(unpadded, back, vl::Base64Padding::kOptional) && back == bytes);
}

// A decoded Base64 text encodes back to itself: the decoder takes only
// what an encoder makes.
void CheckBase64Text(const std::string& text) {
  std::string bytes;
  if (!vl::Base64Decode(text, bytes)) return;
  const std::string again =
      vl::Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  FUZZ_CHECK(again == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string raw = in.ConsumeRandomLengthString(256);
  std::string decoded;
  std::map<std::string, std::string> fields;
  // Decoding any text either fails or gives something; only a '%' can fail it.
  if (!vl::DecodeComponent(raw, decoded)) FUZZ_CHECK(raw.find('%') != std::string::npos);
  if (!vl::ParseUrlEncoded(raw, fields)) FUZZ_CHECK(raw.find('%') != std::string::npos);
  CheckBase64(raw);
  CheckBase64Text(raw);
  CheckFields(in);
  return 0;
}
