// Recognises one 16 kHz mono 16-bit raw recording with the job's ordered
// recognition, cut at fixed 10 s and at pauses, and prints both texts:
//   vl_cut_wer RAW [WHISPER_MODEL_FOLDER]
// With a model folder, Whisper reads the recording (pauses: 30 s chunks);
// without, pocketsphinx (pauses: 20 s chunks). cut_wer.sh scores them.
#include <cstdio>
#include <memory>
#include <string>

#include "engine/local/local_chunk_recognizer.h"
#include "engine/local/recognizer_pool.h"
#include "engine/local/whisper_chunk_recognizer.h"
#include "jobs/ordered_recognition.h"

namespace {

std::string Run(const std::string& raw, vl::IChunkRecognizer& r, size_t chunkBytes, bool atPauses, int64_t* chunks) {
  std::string text;
  vl::RecognitionCallbacks cb;
  cb.append = [&](const std::string& t) {
    if (!t.empty()) text += (text.empty() ? "" : " ") + t;
    return true;
  };
  const vl::RecognitionRun run = vl::RecognizeInOrder(raw, chunkBytes, r, cb, atPauses);
  if (!run.ok) std::fprintf(stderr, "recognition failed: %s\n", run.error.c_str());
  *chunks = run.chunks;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vl_cut_wer RAW [WHISPER_MODEL_FOLDER]\n");
    return 2;
  }
  const std::string raw = argv[1];
  std::unique_ptr<vl::RecognizerPool> pool;
  std::unique_ptr<vl::IChunkRecognizer> r;
  if (argc > 2) {
    r = std::make_unique<vl::WhisperChunkRecognizer>(std::make_shared<vl::WhisperModelSlot>(argv[2], argv[2], 2), "en",
                                                     2, 1);
  } else {
    pool = std::make_unique<vl::RecognizerPool>(vl::RecognizerModel(), 2);
    r = std::make_unique<vl::LocalChunkRecognizer>(*pool, 2);
  }
  const size_t longest = static_cast<size_t>(r->LongestChunkSeconds() * 16000) * 2;
  int64_t fixedChunks = 0, pauseChunks = 0;
  const std::string fixed = Run(raw, *r, 320000, false, &fixedChunks);
  const std::string paused = Run(raw, *r, longest, true, &pauseChunks);
  std::printf("fixed10_chunks %lld\nfixed10 %s\npauses_chunks %lld\npauses %s\n", static_cast<long long>(fixedChunks),
              fixed.c_str(), static_cast<long long>(pauseChunks), paused.c_str());
  return 0;
}
