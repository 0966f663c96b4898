// The local service's request handler on any request: method, path, query,
// content type and body from fuzz bytes, the query decoded the way the HTTP
// server decodes it. The backend behind it checks that only well-formed
// requests get through, and runs the local engine's own readers of the
// synthesis form and the recognition document on them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/local/recognition_request.h"
#include "engine/local/synthesis_params.h"
#include "engine/local/synthesis_request.h"
#include "engine/server/request_handler.h"
#include "engine/server/service_replies.h"
#include "engine/server/url_form.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_utf8.h"

namespace {

const char* const kPaths[] = {vl::kTokenPath, vl::kSynthesisPath, vl::kRecognitionPath,
                              "/", "/text2audio/"};
const char* const kContentTypes[] = {"application/x-www-form-urlencoded",
                                     "application/x-www-form-urlencoded; charset=utf-8",
                                     "application/json", "text/plain", ""};

class CheckingBackend : public vl::ISpeechBackend {
 public:
  vl::ServiceReply Token(const vl::ServiceRequest& req) override {
    FUZZ_CHECK(vl::FormField(req.params, "grant_type") == "client_credentials");
    FUZZ_CHECK(!vl::FormField(req.params, "client_id").empty());
    FUZZ_CHECK(!vl::FormField(req.params, "client_secret").empty());
    return vl::MakeTokenReply("token", 2592000);
  }

  vl::ServiceReply Synthesize(const vl::ServiceRequest& req) override {
    FUZZ_CHECK(req.method == "POST");
    const std::string tex = vl::FormField(req.params, "tex");
    FUZZ_CHECK(!tex.empty() && tex.size() <= 4096);
    FUZZ_CHECK(!vl::FormField(req.params, "tok").empty());
    vl::SynthesisJob job;
    int errNo = 0;
    std::string errMsg;
    if (!vl::ReadSynthesisRequest(req, &job, &errNo, &errMsg)) {
      FUZZ_CHECK(errNo == 500 || errNo == 501);
      FUZZ_CHECK(!errMsg.empty());
      return vl::MakeSynthesisError(errNo, errMsg);
    }
    FUZZ_CHECK(job.text == tex && job.text.size() <= vl::kMaxSynthesisText);
    FUZZ_CHECK(vl_fuzz::Utf8CodePoints(job.text) >= 0);
    FUZZ_CHECK(!job.voice.voiceName.empty());
    return vl::MakeAudioReply("mp3");
  }

  vl::ServiceReply Recognize(const vl::ServiceRequest& req) override {
    FUZZ_CHECK(req.method == "POST");
    FUZZ_CHECK(!req.speech.empty());
    FUZZ_CHECK(vl::FormField(req.params, "len") == std::to_string(req.speech.size()));
    vl::RecognitionJob job;
    int errNo = 0;
    std::string errMsg;
    const auto anyToken = [](const std::string& token) { return !token.empty(); };
    if (!vl::ReadRecognitionRequest(req.body, anyToken, &job, &errNo, &errMsg)) {
      FUZZ_CHECK(errNo >= 3300 && errNo <= 3314);
      return vl::MakeRecognitionError(errNo, errMsg);
    }
    FUZZ_CHECK(job.samples.size() == req.speech.size() / 2);
    return vl::MakeRecognitionResult("text");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  vl::ServiceRequest req;
  req.method = in.ConsumeBool() ? "POST" : "GET";
  req.path = in.ConsumeBool() ? in.PickValueInArray(kPaths) : in.ConsumeRandomLengthString(24);
  const std::string query = in.ConsumeRandomLengthString(512);
  vl::ParseUrlEncoded(query, req.params);  // as the server: a broken query adds what it could
  req.contentType = in.ConsumeBool() ? in.PickValueInArray(kContentTypes)
                                     : in.ConsumeRandomLengthString(64);
  req.body = in.ConsumeRemainingBytesAsString();

  CheckingBackend backend;
  const vl::ServiceReply reply = vl::HandleServiceRequest(backend, req);
  FUZZ_CHECK(reply.status >= 200 && reply.status < 600);
  FUZZ_CHECK(!reply.body.empty());
  FUZZ_CHECK(!reply.contentType.empty());

  // The synthesis text's UTF-8 check and the strict scanner agree.
  const std::string tex = vl::FormField(req.params, "tex");
  FUZZ_CHECK(vl::IsUtf8Text(tex) == (vl_fuzz::Utf8CodePoints(tex) >= 0));
  return 0;
}
