/*
 * Supplies what the job tests share: tones made with sox and ffmpeg, a speech service that answers
 * from a script inside the process, and a harness that runs commands and waits for them.
 * ScriptedService installs its clients behind one process-wide forwarder, and JobsHarness gives
 * that forwarder to the jobs, so a service can be put in place or taken away while the jobs keep
 * the same pointer. The harness queues a command, lets the dispatcher process it, and learns of
 * its end from the messages recorded by the window sink.
 */
#include "tests/jobs/jobs_fixture.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

#include "cloud/speech_client.h"
#include "jobs/real_item_prober.h"
#include "engine/server/in_process_transport.h"
#include "support/paths.h"
#include "tests/common/test_support.h"

namespace vltest {
namespace {

vl::SpeechEndpoints LocalEndpoints() {
  return vl::SpeechEndpoints{"local://engine/oauth/2.0/token", "local://engine/text2audio",
                             "local://engine/server_api"};
}

// Each call builds a separate client on the transport passed in, so a change of transport takes
// effect with the next client made.
std::shared_ptr<vl::SpeechClient> NewClient(std::shared_ptr<vl::ILocalTransport> local) {
  vl::TransportSettings transport;
  transport.local = std::move(local);
  return std::make_shared<vl::SpeechClient>(vl::SpeechCredentials{"app", "key", "secret"}, LocalEndpoints(),
                                            transport);
}

}  // namespace

// The assertion returns from this helper alone: the test is marked as failed, but the caller goes
// on with whatever the tool left behind.
void MustRun(const std::vector<std::string>& argv) {
  std::string out;
  ASSERT_EQ(RunTool(argv, &out), 0) << argv[0] << " failed";
}

// Dithering is off (-D), so the samples do not vary with random noise; the tone is at half volume,
// clear of clipping.
void MakeToneWav(const std::string& path, double seconds, int rate, int channels) {
  MustRun({"sox", "-D", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", path, "synth",
           std::to_string(seconds), "sine", "440", "vol", "0.5"});
}

// The output options drop the wrapper and the key, leaving the bare value, such as 16000 for a
// sample rate. If ffprobe prints nothing, the result is empty.
std::string ProbeStream(const std::string& path, const std::string& entry) {
  std::string out;
  RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + entry, "-of",
           "default=noprint_wrappers=1:nokey=1", path},
          &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Encoding is slow, so a tone is made once per process. The lock is held during the encoding too,
// so that two threads asking for the same tone do not both run ffmpeg.
std::string ToneMp3(int sampleRate, double seconds) {
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::string> cache;
  std::lock_guard<std::mutex> lock(mutex);
  // The length is keyed in whole milliseconds: 0.5 becomes 500, and lengths that differ by less
  // than one may share an entry.
  auto key = std::make_pair(sampleRate, static_cast<int>(seconds * 1000));
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  TempDir dir;
  const std::string path = dir.file("tone.mp3");
  MustRun({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=" + std::to_string(sampleRate) + ":duration=" + std::to_string(seconds),
           "-ac", "1", "-c:a", "libmp3lame", "-b:a", "48k", path});
  return cache[key] = ReadFile(path);
}

namespace {

// Passes calls on to whichever clients are installed, and answers null or false when there are
// none.
class CurrentServiceClients final : public vl::ISpeechClients {
 public:
  std::shared_ptr<vl::SpeechClient> Get() override {
    // Held through the forwarded call, so that Install(nullptr) waits for a running call before
    // the service behind it is destroyed.
    std::lock_guard<std::mutex> lock(mutex_);
    return current_ ? current_->Get() : nullptr;
  }
  bool Renew() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_ && current_->Renew();
  }
  // Replaces the previous pointer without remembering it: after a nested service ends, nothing is
  // installed.
  void Install(vl::ISpeechClients* clients) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = clients;
  }

 private:
  std::mutex mutex_;
  // Not owned; whoever installs it must uninstall it before it dies.
  vl::ISpeechClients* current_ = nullptr;
};

// Built on first use and kept at one address for the whole process, so pointers taken by a harness
// stay valid from test to test.
CurrentServiceClients& Current() {
  static CurrentServiceClients clients;
  return clients;
}

}  // namespace

vl::ISpeechClients& ServiceClients() { return Current(); }

void InstallServiceClients(vl::ISpeechClients* clients) { Current().Install(clients); }

// The factory captures this and reads transport_ at each call, so ServeWith can swap the transport
// later. The object must therefore stay where it was built.
ScriptedService::ScriptedService()
    : backend_(std::make_shared<vl::ScriptedBackend>()),
      transport_(std::make_shared<vl::InProcessTransport>(backend_)),
      clients_([this] { return NewClient(transport_); }) {
  InstallServiceClients(&clients_);
}

// Uninstalls before the members are destroyed, so the forwarder is not left pointing at dead
// clients.
ScriptedService::~ScriptedService() { InstallServiceClients(nullptr); }

// The transport has to be replaced before Renew, which is meant to build a client on the new one.
// backend_ stays the scripted one: the Push methods and the request lists still refer to it, not
// to the new backend.
void ScriptedService::ServeWith(std::shared_ptr<vl::ISpeechBackend> backend) {
  transport_ = std::make_shared<vl::InProcessTransport>(std::move(backend));
  clients_.Renew();
}

void ScriptedService::AnswerSynthesisWithAudio(int sampleRate) {
  vl::ServiceReply reply;
  reply.contentType = "audio/mp3";
  reply.body = ToneMp3(sampleRate);
  backend_->SetDefault(vl::ServiceEndpoint::kSynthesis, reply);
}

void ScriptedService::PushAudio(int sampleRate) {
  vl::ServiceReply reply;
  reply.contentType = "audio/mp3";
  reply.body = ToneMp3(sampleRate);
  backend_->Push(vl::ServiceEndpoint::kSynthesis, reply);
}

void ScriptedService::PushJson(vl::ServiceEndpoint endpoint, const std::string& json, int status) {
  vl::ServiceReply reply;
  reply.status = status;
  reply.body = json;
  backend_->Push(endpoint, reply);
}

// The JSON writer escapes quotes and backslashes in the text; the error reply below inserts just a
// number and can be put together by hand.
void ScriptedService::PushRecognized(const std::string& text) {
  Json::Value v;
  v["err_no"] = 0;
  v["err_msg"] = "success.";
  v["result"].append(text);
  PushJson(vl::ServiceEndpoint::kRecognition, Json::FastWriter().write(v));
}

void ScriptedService::PushRecognitionError(int errNo) {
  PushJson(vl::ServiceEndpoint::kRecognition,
           "{\"err_no\":" + std::to_string(errNo) + ",\"err_msg\":\"scripted error\"}");
}

// The body is a complete success reply, so a client that overlooked the broken connection would
// return "never seen" and give itself away.
void ScriptedService::PushCut(vl::ServiceEndpoint endpoint) {
  vl::ServiceReply reply;
  reply.body = "{\"err_no\":0,\"result\":[\"never seen\"]}";
  reply.closeMidReply = true;
  backend_->Push(endpoint, reply);
}

std::vector<std::string> ScriptedService::SynthesisTexts() const {
  std::vector<std::string> texts;
  for (const vl::ServiceRequest& r : backend_->Requests(vl::ServiceEndpoint::kSynthesis)) {
    // A request without the parameter adds an empty string, so positions in the result still match
    // the order of the requests.
    auto it = r.params.find("tex");
    texts.push_back(it == r.params.end() ? "" : it->second);
  }
  return texts;
}

std::vector<int> ScriptedService::RecognitionLengths() const {
  std::vector<int> lengths;
  for (const vl::ServiceRequest& r : backend_->Requests(vl::ServiceEndpoint::kRecognition)) {
    Json::Value v;
    std::istringstream in(r.body);
    Json::CharReaderBuilder b;
    std::string errs;
    // A body that does not parse, or has no integer length, is recorded as -1 to keep one entry
    // per request.
    lengths.push_back(Json::parseFromStream(b, in, &v, &errs) && v["len"].isInt() ? v["len"].asInt() : -1);
  }
  return lengths;
}

size_t ScriptedService::TokenRequests() const { return backend_->Requests(vl::ServiceEndpoint::kToken).size(); }

// The environment is filled in completely before the jobs are built from it, and the dispatcher
// gets the jobs and the sink before any command is queued.
JobsHarness::JobsHarness(bool localEngine, vl::IChunkRecognizer* recognizer)
    : list(std::make_unique<vl::RealItemProber>()) {
  vl::EnsureDataFolders();
  env_.list = &list;
  env_.prompter = &prompter;
  // Records the wait without sleeping, so tests of delays run quickly and can check the requested
  // times through Sleeps.
  env_.sleeper = [this](int ms) {
    std::lock_guard<std::mutex> lock(sleepMutex_);
    sleeps_.push_back(ms);
  };
  env_.localEngine = localEngine;
  env_.localRecognizer = recognizer;
  // The forwarder, not a particular service, so a ScriptedService may be created before or after
  // the harness.
  env_.clients = &ServiceClients();
  jobs_ = std::make_unique<vl::ConversionJobs>(env_);
  dispatcher_ = std::make_unique<vl::CImgEvtManager>();
  dispatcher_->SetJobs(jobs_.get());
  dispatcher_->SetWindowSink(&sink);
}

// The dispatcher goes first because it holds plain pointers to the jobs and the sink.
JobsHarness::~JobsHarness() { dispatcher_.reset(); }

namespace {
// Counts by command code, because the sink keeps the completions of all commands together.
size_t CompletionsOf(const RecordingWindowSink& sink, vl::CommandCode code) {
  size_t n = 0;
  for (const SinkEvent& e : sink.Events(vl::MSG_COMMAND_DONE))
    if (e.b == vl::CodeValue(code)) ++n;
  return n;
}
}  // namespace

vl::CommandOutcome JobsHarness::RunAndWait(vl::CommandCode code, int argument, bool front) {
  // Taken before queueing: with two earlier completions of the same code the wait below is for the
  // third, and the old ones cannot satisfy it.
  const size_t before = CompletionsOf(sink, code);
  if (front)
    dispatcher_->EnqueueFront(code, argument);
  else
    dispatcher_->Enqueue(code, argument);
  dispatcher_->ProcessNext();
  // Hang guards: a busy machine stretches long recordings many times over.
  EXPECT_TRUE(sink.WaitForCommandDone(code, before + 1, std::chrono::seconds(600)));
  // The completion message can arrive while the dispatcher is still finishing, so idleness is
  // awaited separately before the result is read.
  EXPECT_TRUE(dispatcher_->WaitUntilIdle(std::chrono::seconds(120)));
  auto done = sink.Events(vl::MSG_COMMAND_DONE);
  // Takes the newest completion whatever its code, so the command should be the last one in the
  // queue.
  return done.empty() ? vl::CommandOutcome{} : done.back().command;
}

vl::CommandOutcome JobsHarness::AddAndProbe(const std::vector<std::string>& paths, vl::ConversionMode mode) {
  // The result of Add is ignored: a refused duplicate does not show here.
  for (const std::string& p : paths) list.Add(p, mode);
  return RunAndWait(vl::CommandCode::kProbe, 0, false);
}

void JobsHarness::PrepareList(vl::FormatCode outputKind, const std::string& outFolder) {
  list.SetOutputFolder(outFolder);
  // The mode comes from the first row, so the list must not be empty.
  dispatcher_->SetMode(list.Get(0)->mode);
  EXPECT_TRUE(dispatcher_->SetOutputKind(outputKind));
}

vl::CommandOutcome JobsHarness::ConvertList(vl::FormatCode outputKind, const std::string& outFolder) {
  PrepareList(outputKind, outFolder);
  return RunAndWait(vl::CommandCode::kConvertList, -1, true);
}

// Returns without waiting, so a test can act while the list is being converted. The count is noted
// before queueing, for StopList to recognise the end of this run.
void JobsHarness::StartConvertList(vl::FormatCode outputKind, const std::string& outFolder) {
  PrepareList(outputKind, outFolder);
  listsBefore_ = CompletionsOf(sink, vl::CommandCode::kConvertList);
  dispatcher_->EnqueueFront(vl::CommandCode::kConvertList, -1);
  dispatcher_->ProcessNext();
}

// Needs a StartConvertList before it. It waits for the list conversion to report its end, not for
// the stop command, and gives false if that takes longer than the limit.
bool JobsHarness::StopList(std::chrono::milliseconds limit) {
  dispatcher_->Enqueue(vl::CommandCode::kStop, 0);
  dispatcher_->ProcessNext();
  return sink.WaitForCommandDone(vl::CommandCode::kConvertList, listsBefore_ + 1, limit);
}

vl::CommandOutcome JobsHarness::Preview(int row) { return RunAndWait(vl::CommandCode::kPreviewItem, row, true); }

vl::CommandOutcome JobsHarness::ConvertTyped(const std::string& text, vl::FormatCode outputKind, bool preview,
                                             const std::string& outFolder) {
  // A fixed name, so each call overwrites the text of the one before.
  const std::string source = vl::GetTempFolder() + "vledit.txt";
  WriteFile(source, text);
  dispatcher_->SetTextSourceFile(source);
  dispatcher_->SetTextOutputFolder(outFolder);
  // Set on each call, so a preview does not carry over into the next conversion.
  dispatcher_->SetPreview(preview);
  EXPECT_TRUE(dispatcher_->SetOutputKind(outputKind));
  return RunAndWait(vl::CommandCode::kConvertText, -1, true);
}

std::vector<int> JobsHarness::Sleeps() const {
  // Returns a copy made under the lock, as a running job may still be adding entries.
  std::lock_guard<std::mutex> lock(sleepMutex_);
  return sleeps_;
}

std::vector<vl::ItemOutcome> JobsHarness::ItemOutcomes() const {
  std::vector<vl::ItemOutcome> out;
  for (const SinkEvent& e : sink.Events(vl::MSG_ITEM_DONE)) out.push_back(e.item);
  return out;
}

}  // namespace vltest
