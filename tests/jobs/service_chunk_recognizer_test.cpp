// The speech service's chunk recognizer against a scripted service over
// loopback HTTP: a stop, wherever it comes (before the chunk, during a wait
// between attempts, during a transfer the service never answers), marks the
// chunk stopped and shows no notice, so the run tells it from a failure by
// the chunk alone; a failure without a stop is never marked stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/client_source.h"
#include "engine/server/service_replies.h"
#include "jobs/service_chunk_recognizer.h"
#include "tests/cloud/scripted_server.h"
#include "tests/jobs/jobs_fixture.h"

namespace {

using namespace std::chrono_literals;
using vl::ServiceEndpoint;

// Clients of the scripted service whose transfers only a stop ends early.
class ServiceClients {
 public:
  explicit ServiceClients(const vl::SpeechEndpoints& endpoints)
      : clients_([endpoints] {
          vl::TransportSettings settings;
          settings.connectTimeoutMs = 2000;
          settings.totalTimeoutMs = 300000;
          settings.uploadTotalTimeoutMs = 300000;
          settings.lowSpeedSeconds = 300;
          return std::make_shared<vl::SpeechClient>(vltest::TestCredentials(), endpoints, settings);
        }) {}
  vl::ISpeechClients* get() { return &clients_; }

 private:
  vl::SpeechClients clients_;
};

// Two seconds of silence, 16 kHz mono 16-bit.
const std::vector<unsigned char> kChunk(2 * 16000 * 2, 0);

vl::ServiceReply CutMidReply() {
  vl::ServiceReply reply = vl::MakeRecognitionResult("never whole");
  reply.closeMidReply = true;
  return reply;
}

TEST(ServiceChunkRecognizer, AStopMarksTheChunkStoppedWhereverItComes) {
  enum When { kBeforeTheChunk, kDuringTheWait, kNever };
  struct Case {
    const char* name;
    std::vector<vl::ServiceReply> replies;  // the recognition replies, in order
    When stop;
    bool pauseFirst;
    size_t requests;  // recognition requests the service sees
    bool stopped;
    size_t notices;
  } cases[] = {
      {"stop before the chunk, the service's pause ahead", {}, kBeforeTheChunk, true, 0, true, 0},
      {"stop before the chunk, no pause ahead", {}, kBeforeTheChunk, false, 0, true, 0},
      {"stop during the back-off after a dropped connection", {CutMidReply()}, kDuringTheWait, false, 1, true, 0},
      {"stop during the wait after a busy service", {vl::MakeRecognitionError(3303, "busy")}, kDuringTheWait, true,
       1, true, 0},
      {"stop during the wait after refused credentials",
       {vl::MakeRecognitionError(3302, "renew")},
       kDuringTheWait,
       true,
       1,
       true,
       0},
      {"poor audio without a stop is a failure", {vl::MakeRecognitionError(3301, "poor")}, kNever, true, 1, false, 1},
      {"a connection that keeps dropping is a failure",
       {CutMidReply(), CutMidReply(), CutMidReply(), CutMidReply()},
       kNever,
       false,
       4,
       false,
       1},
      {"a busy service twice is a failure",
       {vl::MakeRecognitionError(3303, "busy"), vl::MakeRecognitionError(3307, "busy")},
       kNever,
       true,
       2,
       false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::ScriptedServer service;
    for (const vl::ServiceReply& reply : c.replies) service.backend().Push(ServiceEndpoint::kRecognition, reply);
    ServiceClients clients(service.endpoints());
    vltest::RecordingPrompter prompter;
    std::atomic<bool> stop{c.stop == kBeforeTheChunk};
    // Waits are not waited out; the first one after a request is where
    // the stop comes.
    auto sleeper = [&](int) {
      if (c.stop == kDuringTheWait && !service.backend().Requests(ServiceEndpoint::kRecognition).empty())
        stop = true;
    };
    vl::ServiceChunkRecognizer recognizer("1537", "zh", &prompter, sleeper, c.pauseFirst, [&] { return stop.load(); },
                                          clients.get());
    const vl::ChunkText text = recognizer.Recognize(kChunk);
    EXPECT_FALSE(text.ok);
    EXPECT_EQ(text.stopped, c.stopped) << text.error;
    EXPECT_FALSE(text.error.empty());
    if (c.stopped) {
      EXPECT_EQ(text.error, "stopped");
    }
    EXPECT_EQ(prompter.Shown().size(), c.notices);
    EXPECT_EQ(service.backend().Requests(ServiceEndpoint::kRecognition).size(), c.requests);
  }
}

TEST(ServiceChunkRecognizer, AStopEndsATransferTheServiceNeverAnswers) {
  vltest::ScriptedServer service;
  vl::ServiceReply never = vl::MakeRecognitionResult("late");
  never.delayMs = 600000;
  service.backend().SetDefault(ServiceEndpoint::kRecognition, never);
  ServiceClients clients(service.endpoints());
  vltest::RecordingPrompter prompter;
  std::atomic<bool> stop{false};
  vl::ServiceChunkRecognizer recognizer("1537", "zh", &prompter, [](int) {}, true, [&] { return stop.load(); },
                                        clients.get());
  std::future<vl::ChunkText> pending = std::async(std::launch::async, [&] { return recognizer.Recognize(kChunk); });
  for (int i = 0; i < 6000 && service.backend().Requests(ServiceEndpoint::kRecognition).empty(); ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(service.backend().Requests(ServiceEndpoint::kRecognition).size(), 1u) << "the request never came";
  EXPECT_EQ(pending.wait_for(0s), std::future_status::timeout) << "the chunk ended before the service answered";
  stop = true;
  // The service answers in ten minutes; the guard only tells a hang.
  ASSERT_EQ(pending.wait_for(60s), std::future_status::ready) << "hung: the stop did not end the transfer";
  const vl::ChunkText text = pending.get();
  EXPECT_FALSE(text.ok);
  EXPECT_TRUE(text.stopped) << text.error;
  EXPECT_EQ(text.error, "stopped");
  EXPECT_TRUE(prompter.Shown().empty()) << "a stop shows no notice";
  EXPECT_EQ(service.backend().Requests(ServiceEndpoint::kRecognition).size(), 1u) << "no retry after a stop";
}

}  // namespace
