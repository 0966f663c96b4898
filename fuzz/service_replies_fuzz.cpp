// The client's reading of the service's replies: a token reply, a synthesis
// reply (audio or a JSON error) and a recognition reply, each made of fuzz
// bytes and delivered through the in-process local:// transport, so the
// client runs exactly as it does against a server. The properties: audio is
// taken only from an audio reply, the results are JSON objects, a reply is
// called recognised only when it carries err_no 0 and a text, and the
// segment writer reports success exactly when it wrote the audio.
#include <fuzzer/FuzzedDataProvider.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cloud/json_fields.h"
#include "cloud/recognition_reply.h"
#include "cloud/segment_synthesizer.h"
#include "cloud/client_source.h"
#include "cloud/speech_client.h"
#include "engine/server/in_process_transport.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"

namespace {

const char* const kContentTypes[] = {"audio/mp3", "application/json", "text/html",
                                     "audio/wav", "audio/", ""};

class ReplyBackend : public vl::ISpeechBackend {
 public:
  vl::ServiceReply token, synthesis, recognition;
  vl::ServiceReply Token(const vl::ServiceRequest&) override { return token; }
  vl::ServiceReply Synthesize(const vl::ServiceRequest&) override { return synthesis; }
  vl::ServiceReply Recognize(const vl::ServiceRequest&) override { return recognition; }
};

vl::ServiceReply ReplyFrom(FuzzedDataProvider& in, bool pickType) {
  vl::ServiceReply reply;
  reply.status = in.PickValueInArray({200, 200, 200, 400, 401, 500, 502, 0});
  if (pickType) {
    reply.contentType = in.ConsumeBool() ? in.PickValueInArray(kContentTypes)
                                         : in.ConsumeRandomLengthString(32);
  }
  reply.body = in.ConsumeRandomLengthString(4096);
  return reply;
}

int64_t FileBytes(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  auto backend = std::make_shared<ReplyBackend>();
  backend->token = ReplyFrom(in, false);
  backend->synthesis = ReplyFrom(in, true);
  backend->recognition = ReplyFrom(in, false);
  vl::TransportSettings transport;
  transport.local = std::make_shared<vl::InProcessTransport>(backend);

  const vl::SpeechEndpoints endpoints{"local://fuzz/oauth/2.0/token", "local://fuzz/text2audio",
                                      "local://fuzz/server_api"};
  auto client = std::make_shared<vl::SpeechClient>(
      vl::SpeechCredentials{"app", "key", "secret"}, endpoints, transport,
      [] { return int64_t{1700000000}; });

  std::string audio;
  const Json::Value synthesis = client->Synthesize("text", {}, audio);
  FUZZ_CHECK(synthesis.isObject());
  if (!audio.empty()) {
    FUZZ_CHECK(synthesis.empty());
    FUZZ_CHECK(audio == backend->synthesis.body);
    FUZZ_CHECK(backend->synthesis.contentType.compare(0, 6, "audio/") == 0);
  }

  const unsigned char pcm[32] = {};
  const Json::Value recognition = client->Recognize(pcm, sizeof pcm, "pcm", 16000, {});
  FUZZ_CHECK(recognition.isObject());
  std::string text;
  const vl::RecognitionOutcome outcome = vl::ClassifyRecognitionReply(recognition, &text);
  if (outcome == vl::RecognitionOutcome::kRecognized) {
    FUZZ_CHECK(vl::IntegerMemberText(recognition, "err_no") == "0");
    std::string first;
    FUZZ_CHECK(vl::FirstResultText(recognition, first) && first == text);
  }

  // The segment writer on the same replies, with no waits between tries.
  vl::SpeechClients clients([client] { return client; });
  vl::SegmentSynthesizer segments(nullptr, [](int) {}, &clients);
  const std::string mp3 = vl_fuzz::PrivateFolder() + "/segment.mp3";
  const bool written = segments.SynthesizeSegment("text", mp3);
  FUZZ_CHECK(segments.retryCounter() == 0);
  FUZZ_CHECK(written == (FileBytes(mp3) > 0));
  if (written) FUZZ_CHECK(FileBytes(mp3) == static_cast<int64_t>(backend->synthesis.body.size()));

  return 0;
}
