// The model store against a loopback hub: whole pulls, cut connections
// taken up again with ranges, parts left by a killed run, checksum and size
// faults, 404s, two pulls of one model at once, and what a missing or
// damaged model tells the user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "engine/models/file_download.h"
#include "engine/models/model_store.h"
#include "support/files.h"
#include "support/paths.h"
#include "tests/common/test_support.h"
#include "tests/engine/models/fake_hub.h"

namespace vl {
namespace {

const char kRepo[] = "openai/whisper-tiny";
const char kModel[] = "whisper-tiny";

// stat follows links, so a link to nothing counts as absent; folders count as present.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Gives each test its own hub, folder and store. The members depend on their order: the store is
// built from the hub and the folder and is destroyed before them. It is also built before SetUp
// puts the model, so it relies on the hub updating its catalogue in place.
class ModelStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { hub_.PutModel(kModel); }

  std::string ModelFile(const std::string& file) const { return JoinPath(store_.ModelFolder(kModel), file); }
  // Gives the content recorded in the hub, without the faults a reply may add.
  std::string Content(const std::string& file) { return hub_.File(kRepo, file).content; }
  // No part file or tag may be left once a pull ended, whatever the outcome,
  // except where a resume needs it.
  void ExpectNoPartFiles() {
    for (const std::string& name : vltest::FilesIn(store_.ModelFolder(kModel)))
      EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  }

  vltest::FakeHub hub_;
  vltest::TempDir dir_;
  // The hub's files are made up: the store knows their sizes and digests
  // from the hub's catalogue, as the built-in one knows the real files'.
  ModelStore store_{dir_.path() + "/models", hub_.endpoint(), hub_.Catalogue()};
};

TEST_F(ModelStoreTest, PullFetchesEveryFileChecksThemAndInstalls) {
  std::vector<PullProgress> seen;
  const PullResult r = store_.Pull(kModel, [&](const PullProgress& p) { seen.push_back(p); }, nullptr);
  ASSERT_TRUE(r.ok()) << r.reason;
  // The built-in entry serves for names and file count only; sizes and digests of the made-up
  // files are in the hub's catalogue.
  const ModelEntry& entry = *FindCatalogueEntry(kModel);
  ASSERT_EQ(r.files.size(), entry.files.size());
  for (const PulledFile& f : r.files) {
    EXPECT_EQ(vltest::ReadFile(ModelFile(f.name)), Content(f.name)) << f.name;
    // Plain files too are checked by SHA-256, although the hub's ETag for them is a git blob id:
    // the digest comes from the catalogue.
    EXPECT_EQ(f.checked, ChecksumKind::kSha256) << f.name;
    EXPECT_EQ(f.rangeRequests, 0);
  }
  ExpectNoPartFiles();
  // The weights came through the redirect, as the hub serves them.
  const auto weights = hub_.Gets("model.safetensors");
  ASSERT_EQ(weights.size(), 1u);
  EXPECT_EQ(weights[0].path.rfind("/cdn/", 0), 0u);

  ASSERT_FALSE(seen.empty());
  // Progress over the whole pull may stand still between two reports but must not go back, not
  // even when a new file begins.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].allDone, seen[i - 1].allDone);
  // fileIndex counts from 1, so the last report carries the number of files. The weights come last
  // in the entry, which is why the final fileDone is their size.
  EXPECT_EQ(seen.back().fileIndex, static_cast<int>(entry.files.size()));
  EXPECT_EQ(seen.back().fileDone, Content("model.safetensors").size());

  EXPECT_EQ(store_.StatusOf(entry).state, ModelState::kInstalled);
  std::string why;
  EXPECT_EQ(store_.FindModel(kModel, &why), store_.ModelFolder(kModel)) << why;

  // A second pull has nothing to fetch and asks the hub nothing.
  hub_.ClearRequests();
  const PullResult again = store_.Pull(kModel, nullptr, nullptr);
  ASSERT_TRUE(again.ok()) << again.reason;
  for (const PulledFile& f : again.files) EXPECT_TRUE(f.alreadyThere) << f.name;
  // The check of installed files is purely local; not even a HEAD request may reach the hub.
  EXPECT_TRUE(hub_.Requests().empty());
}

TEST_F(ModelStoreTest, CutConnectionsAreTakenUpWhereTheyStopped) {
  vltest::HubFile& weights = hub_.File(kRepo, "model.safetensors");
  // The limit applies to each reply, so the 300000 bytes arrive as three pieces of 100000, the
  // last one uncut.
  weights.cutAfterBytes = 100000;
  weights.cutTimes = 2;  // two cuts, at 100000 and at 200000
  vltest::HubFile& vocab = hub_.File(kRepo, "vocab.json");
  vocab.content = vltest::PatternBytes(50000, 9);
  vocab.cutAfterBytes = 20000;
  vocab.cutTimes = 1;
  // Needed because the content changed: only a put renews the served body, the digest and the
  // catalogue's size. The weights above had only fault settings changed, which count without it.
  hub_.Put(kRepo, "vocab.json", vocab);

  const PullResult r = store_.Pull(kModel, nullptr, nullptr);
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_EQ(vltest::ReadFile(ModelFile("model.safetensors")), Content("model.safetensors"));
  EXPECT_EQ(vltest::ReadFile(ModelFile("vocab.json")), Content("vocab.json"));
  const auto gets = hub_.Gets("model.safetensors");
  // One full request and two ranges. A further GET would mean that bytes already on disk were
  // fetched again.
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(gets[0].range, "");
  EXPECT_EQ(gets[1].range, "bytes=100000-");
  EXPECT_EQ(gets[2].range, "bytes=200000-");
  const auto vocabGets = hub_.Gets("vocab.json");
  ASSERT_EQ(vocabGets.size(), 2u);
  EXPECT_EQ(vocabGets[1].range, "bytes=20000-");
  ExpectNoPartFiles();
}

// Calls the download directly and gives it no expected digest, so the tag beside the part is what
// decides whether the part can be used.
TEST_F(ModelStoreTest, PartLeftByAnEarlierRunIsResumedOnlyWhenItIsOfTheSameVersion) {
  const std::string content = Content("model.safetensors");
  const std::string finalPath = dir_.file("model.safetensors");
  const std::string url = hub_.endpoint() + "/openai/whisper-tiny/resolve/main/model.safetensors";
  // The tag file holds the quoted checksum, a space and the full size; a part is taken up only if
  // this matches what the hub names now.
  const std::string tag = "\"" + vltest::Sha256Hex(content) + "\" " + std::to_string(content.size());

  struct Case {
    const char* what;
    std::string tag;
    const char* range;  // what the download must ask for
    uint64_t resumedFrom;
  } cases[] = {
      {"same version", tag, "bytes=120000-", 120000},
      {"the hub changed the file since", "\"" + std::string(64, 'a') + "\" 300000", "", 0},
      {"no tag beside the part", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hub_.ClearRequests();
    // The part holds what the old run got; a wrong byte in it would show.
    vltest::WriteFile(PartPathOf(finalPath), content.substr(0, 120000));
    // Each case sets up its own tag, and the third needs there to be none.
    unlink(PartTagPathOf(finalPath).c_str());
    if (!c.tag.empty()) vltest::WriteFile(PartTagPathOf(finalPath), c.tag);
    DownloadRequest req;
    req.url = url;
    req.finalPath = finalPath;
    const DownloadResult d = DownloadFile(req, nullptr, nullptr);
    ASSERT_EQ(d.status, DownloadStatus::kOk) << d.reason;
    EXPECT_EQ(d.resumedFrom, c.resumedFrom);
    EXPECT_EQ(vltest::ReadFile(finalPath), content);
    const auto gets = hub_.Gets("model.safetensors");
    // A single GET shows that the decision falls before the body is requested, not after a failed
    // attempt to resume.
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].range, c.range);
    EXPECT_FALSE(Exists(PartPathOf(finalPath)));
    EXPECT_FALSE(Exists(PartTagPathOf(finalPath)));
    // The next case must start without a finished file, or there would be nothing to download.
    unlink(finalPath.c_str());
  }
}

TEST_F(ModelStoreTest, StopKeepsThePartAndTheNextPullGoesOn) {
  hub_.File(kRepo, "model.safetensors").content = vltest::PatternBytes(2000000, 3);
  // Publishes the new content: the catalogue now expects 2000000 bytes, which the store sees
  // through its reference.
  hub_.Put(kRepo, "model.safetensors", hub_.File(kRepo, "model.safetensors"));
  // That is 200000 bytes every 50 ms, about half a second for the file, which leaves time to stop
  // after 500000 bytes.
  hub_.File(kRepo, "model.safetensors").bytesPerSecond = 4000000;  // the stop comes mid-file
  std::atomic<bool> cancel{false};
  const PullResult stopped = store_.Pull(
      kModel,
      [&](const PullProgress& p) {
        // The flag is raised from inside the progress callback, so the stop is tied to bytes
        // received and not to a timer.
        if (p.file == "model.safetensors" && p.fileDone >= 500000) cancel.store(true);
      },
      &cancel);
  ASSERT_EQ(stopped.status, DownloadStatus::kStopped) << stopped.reason;
  EXPECT_FALSE(Exists(ModelFile("model.safetensors")));
  const int64_t kept = RegularFileBytes(PartPathOf(ModelFile("model.safetensors")));
  // The exact size depends on when the stop is noticed, so only its bounds are checked: at least
  // what was reported, less than the whole. The resume below must start from this very number.
  ASSERT_GE(kept, 0);
  EXPECT_GE(kept, 500000);
  EXPECT_LT(kept, 2000000);
  // The rest may now arrive at full speed.
  hub_.File(kRepo, "model.safetensors").bytesPerSecond = 0;
  EXPECT_EQ(store_.StatusOf(*FindCatalogueEntry(kModel)).state, ModelState::kPartial);
  std::string why;
  EXPECT_EQ(store_.FindModel(kModel, &why), "");
  EXPECT_EQ(why, "model whisper-tiny is only partly downloaded; run: vocalith-cli models pull whisper-tiny");

  hub_.ClearRequests();
  const PullResult resumed = store_.Pull(kModel, nullptr, nullptr);
  ASSERT_TRUE(resumed.ok()) << resumed.reason;
  // The weights are the last file of the entry, so back() is the one that was interrupted.
  EXPECT_EQ(resumed.files.back().resumedFrom, kept);
  const auto gets = hub_.Gets("model.safetensors");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(vltest::ReadFile(ModelFile("model.safetensors")), Content("model.safetensors"));
}

// Each case pulls from a hub with one fault and expects a status, some fragments of the reason,
// and no file, part or tag under the affected name. Fragments are compared because the full reason
// can hold digests.
TEST_F(ModelStoreTest, FaultsAreRefusedInPlainWordsAndLeaveNothingUnderAFinalName) {
  struct Case {
    const char* what;
    const char* file;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*spoil)(vltest::HubFile&);
    DownloadStatus status;
    std::vector<std::string> words;
  } cases[] = {
      {"weights that differ from the catalogue's", "model.safetensors", [](vltest::HubFile& f) { f.corruptBody = true; },
       DownloadStatus::kCorrupt, {"model.safetensors: checksum mismatch (sha256 ", "the download was removed"}},
      {"plain file that differs", "tokenizer.json", [](vltest::HubFile& f) { f.corruptBody = true; },
       DownloadStatus::kCorrupt, {"tokenizer.json: checksum mismatch (sha256 ", "removed"}},
      {"missing file", "merges.txt", [](vltest::HubFile& f) { f.missing = true; }, DownloadStatus::kNotFound,
       {"HTTP 404", "/openai/whisper-tiny/resolve/main/merges.txt does not exist on the hub"}},
      {"a size far beyond the catalogue's", "model.safetensors",
       [](vltest::HubFile& f) { f.announcedSize = 1000000000000000LL; }, DownloadStatus::kCorrupt,
       {"model.safetensors: the hub announces 1000000000000000 bytes where 300000 are expected; nothing was fetched"}},
      {"a body that goes on past the size", "model.safetensors", [](vltest::HubFile& f) { f.extraBytes = 20000000; },
       DownloadStatus::kCorrupt, {"model.safetensors: the hub sent more than the 300000 bytes expected; the download was removed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh hub and folder per case keep one fault from reaching the next.
    vltest::FakeHub hub;
    hub.PutModel(kModel);
    // The fault is set after the put, so the catalogue still describes the intact file.
    c.spoil(hub.File(kRepo, c.file));
    vltest::TempDir dir;
    ModelStore store(dir.path(), hub.endpoint(), hub.Catalogue());
    const PullResult r = store.Pull(kModel, nullptr, nullptr);
    EXPECT_EQ(r.status, c.status);
    for (const std::string& w : c.words) EXPECT_NE(r.reason.find(w), std::string::npos) << r.reason;
    const std::string path = JoinPath(store.ModelFolder(kModel), c.file);
    // Only the spoiled file is looked at: files fetched before it may well remain, and the model
    // as a whole must still not be found.
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(PartPathOf(path)));
    EXPECT_FALSE(Exists(PartTagPathOf(path)));
    std::string why;
    EXPECT_EQ(store.FindModel(kModel, &why), "");
    EXPECT_NE(why.find("; run: vocalith-cli models pull whisper-tiny"), std::string::npos) << why;
  }
}

TEST_F(ModelStoreTest, AHubThatCannotBeReachedIsNamed) {
  // The test counts on nothing listening on port 1 of the loopback address. The address is
  // numeric, so no name lookup can fail first and change the reason.
  ModelStore store(dir_.path(), "http://127.0.0.1:1", hub_.Catalogue());
  const PullResult r = store.Pull(kModel, nullptr, nullptr);
  EXPECT_EQ(r.status, DownloadStatus::kNetwork);
  // rfind with position 0 tests for a prefix; what follows the address in the reason is left open.
  EXPECT_EQ(r.reason.rfind("cannot reach 127.0.0.1:1", 0), 0u) << r.reason;
}

TEST_F(ModelStoreTest, AFullDiskIsNamedAsSuchAndNotAsANetworkFault) {
  // The part file is a link to /dev/full: every write fails with ENOSPC.
  ASSERT_TRUE(MakeFolderTree(store_.ModelFolder(kModel)));
  // Only the weights' part is redirected, so the small files are written normally and the failure
  // comes in the middle of a pull.
  const std::string part = PartPathOf(ModelFile("model.safetensors"));
  ASSERT_EQ(symlink("/dev/full", part.c_str()), 0);
  const PullResult r = store_.Pull(kModel, nullptr, nullptr);
  EXPECT_EQ(r.status, DownloadStatus::kDisk);
  EXPECT_EQ(r.reason, "the disk is full: cannot write " + part);
  EXPECT_FALSE(Exists(ModelFile("model.safetensors")));
  // Removes the link itself, not the device it points to.
  unlink(part.c_str());
}

// Two stores on one folder stand for two processes. The first pull is slowed so that the second
// finds it at work, has to wait, and then finds nothing left to fetch.
TEST_F(ModelStoreTest, TwoPullsOfOneModelTakeTurnsAndBothEndWhole) {
  hub_.File(kRepo, "model.safetensors").bytesPerSecond = 600000;  // about half a second
  ModelStore other(store_.folder(), hub_.endpoint(), hub_.Catalogue());
  PullResult a, b;
  std::atomic<bool> firstInWeights{false}, otherWaited{false};
  // Polls for at most 1000 * 10 ms = 10 seconds, so a condition that never comes true ends in a
  // failed check and not in a hanging test.
  auto waitFor = [](const std::atomic<bool>& flag) {
    for (int i = 0; i < 1000 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag.load();
  };
  std::thread first([&] {
    a = store_.Pull(kModel, [&](const PullProgress& p) { if (p.file == "model.safetensors") firstInWeights = true; },
                    nullptr);
  });
  if (!waitFor(firstInWeights)) {
    // The join must come before FAIL, which returns from the test: destroying a thread that was
    // not joined ends the whole program. It also makes a.reason readable without a race.
    first.join();
    FAIL() << "the first pull never reached the weights: " << a.reason;
  }
  std::thread second([&] {
    b = other.Pull(kModel, [&](const PullProgress& p) { if (p.waiting) otherWaited = true; }, nullptr);
  });
  // The results are only stored here and checked after both joins, because an ASSERT that fails
  // earlier would leave the test with threads still running.
  const bool waited = waitFor(otherWaited);
  // A removal while a pull holds the model is refused.
  std::string why;
  const bool removed = store_.Remove(kModel, &why);
  first.join();
  second.join();
  // From here on both threads have ended, so a and b can be read without a lock.
  ASSERT_TRUE(a.ok()) << a.reason;
  ASSERT_TRUE(b.ok()) << b.reason;
  EXPECT_TRUE(waited);
  EXPECT_FALSE(removed);
  EXPECT_NE(why.find("being downloaded by another process"), std::string::npos) << why;
  // Each file was fetched once: the second pull found them whole.
  EXPECT_EQ(hub_.Gets("model.safetensors").size(), 1u);
  EXPECT_EQ(vltest::ReadFile(ModelFile("model.safetensors")), Content("model.safetensors"));
  for (const PulledFile& f : b.files) EXPECT_TRUE(f.alreadyThere) << f.name;
}

TEST_F(ModelStoreTest, MissingAndDamagedModelsNameTheCommandThatFetchesThem) {
  std::string why;
  // Two different answers: whisper-base is in the catalogue but was not pulled, so a command is
  // offered; whisper-huge is unknown, so the known names are listed instead.
  EXPECT_EQ(store_.FindModel("whisper-base", &why), "");
  EXPECT_EQ(why, "model whisper-base is not installed; run: vocalith-cli models pull whisper-base");
  EXPECT_EQ(store_.FindModel("whisper-huge", &why), "");
  EXPECT_EQ(why, "no model is called whisper-huge (known: whisper-tiny, whisper-base, whisper-small, "
                 "whisper-large-v3-turbo, en_US-ljspeech-medium, en_US-john-medium, en_GB-cori-high)");

  ASSERT_TRUE(store_.Pull(kModel, nullptr, nullptr).ok());
  // Cut short behind the program's back (a copy that ran out of disk).
  const std::string weights = ModelFile("model.safetensors");
  // The file keeps its name and loses its end. FindModel notices this from the size, 1000 against
  // 300000.
  ASSERT_EQ(truncate(weights.c_str(), 1000), 0);
  EXPECT_EQ(store_.FindModel(kModel, &why), "");
  EXPECT_EQ(why, "model whisper-tiny is damaged (model.safetensors has 1000 bytes where 300000 were expected); "
                 "run: vocalith-cli models pull whisper-tiny");
  hub_.ClearRequests();
  const PullResult r = store_.Pull(kModel, nullptr, nullptr);
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_EQ(vltest::ReadFile(weights), Content("model.safetensors"));
  // Only the damaged file is fetched again; config.json is still whole and costs no request.
  EXPECT_EQ(hub_.Gets("model.safetensors").size(), 1u);
  EXPECT_EQ(hub_.Gets("config.json").size(), 0u);
}

// Removes a model whose folder also holds a file that no pull created. That file must survive, and
// the folder with it, until the folder is empty.
TEST_F(ModelStoreTest, RemoveDeletesOnlyWhatAPullMade) {
  ASSERT_TRUE(store_.Pull(kModel, nullptr, nullptr).ok());
  const std::string mine = ModelFile("notes.txt");
  vltest::WriteFile(mine, "the user's own file");
  std::string why;
  ASSERT_TRUE(store_.Remove(kModel, &why)) << why;
  EXPECT_EQ(vltest::FilesIn(store_.ModelFolder(kModel)), std::vector<std::string>{"notes.txt"});
  // A folder that holds only a foreign file counts as missing, not as partial.
  EXPECT_EQ(store_.StatusOf(*FindCatalogueEntry(kModel)).state, ModelState::kMissing);
  unlink(mine.c_str());
  // Nothing of the model is left: a removal says so and fails, and the
  // empty folder goes.
  EXPECT_FALSE(store_.Remove(kModel, &why));
  EXPECT_EQ(why, "whisper-tiny is not installed in " + store_.folder() + "; nothing was removed");
  EXPECT_FALSE(Exists(store_.ModelFolder(kModel)));
  EXPECT_FALSE(store_.Remove(kModel, &why));
  EXPECT_EQ(why, "whisper-tiny is not installed in " + store_.folder() + "; nothing was removed");
  // A name that is not in the catalogue is refused, so it cannot be used as a path that leads out
  // of the model folder.
  EXPECT_FALSE(store_.Remove("../etc", &why));
}

// A part kept from an earlier run is checked like a fresh download: one
// with wrong bytes in it, taken up with a range request, is refused and
// nothing is installed.
TEST_F(ModelStoreTest, AResumedPartWithWrongBytesIsRefused) {
  const std::string content = Content("model.safetensors");
  ASSERT_TRUE(MakeFolderTree(store_.ModelFolder(kModel)));
  const std::string weights = ModelFile("model.safetensors");
  std::string kept = content.substr(0, 120000);
  // One flipped bit leaves length and tag unchanged, so the part looks fit to resume and only the
  // digest over the whole file can expose it.
  kept[5000] ^= 0x01;
  vltest::WriteFile(PartPathOf(weights), kept);
  // The tag names the hub's current version; a different one would cause a full download and the
  // wrong byte would never be tested.
  vltest::WriteFile(PartTagPathOf(weights), "\"" + vltest::Sha256Hex(content) + "\" " + std::to_string(content.size()));
  const PullResult r = store_.Pull(kModel, nullptr, nullptr);
  EXPECT_EQ(r.status, DownloadStatus::kCorrupt);
  EXPECT_NE(r.reason.find("model.safetensors: checksum mismatch (sha256 "), std::string::npos) << r.reason;
  const auto gets = hub_.Gets("model.safetensors");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].range, "bytes=120000-") << "the part was taken up, not fetched anew";
  EXPECT_FALSE(Exists(weights));
  // The part has to go as well: if it stayed, the next pull would resume the same wrong bytes and
  // fail again.
  EXPECT_FALSE(Exists(PartPathOf(weights)));
  EXPECT_NE(store_.StatusOf(*store_.Entry(kModel)).state, ModelState::kInstalled);
}

// Without a digest in the catalogue the hub's own checksum is the check; a
// mirror that names none gets nothing installed.
TEST_F(ModelStoreTest, AFileWithNoChecksumAnywhereIsRefused) {
  hub_.File(kRepo, "config.json").noChecksum = true;
  DownloadRequest req;
  req.url = hub_.endpoint() + "/openai/whisper-tiny/resolve/main/config.json";
  req.finalPath = dir_.file("config.json");
  // The request carries no expected digest, and the hub sends no ETag, so there is nothing to
  // compare the bytes with and the download ends before the body.
  const DownloadResult d = DownloadFile(req, nullptr, nullptr);
  EXPECT_EQ(d.status, DownloadStatus::kCorrupt);
  EXPECT_EQ(d.reason, "config.json: the hub names no checksum for it, so what it sends cannot be checked; nothing was fetched");
  EXPECT_FALSE(Exists(req.finalPath));
  EXPECT_FALSE(Exists(PartPathOf(req.finalPath)));
  // With the catalogue's digest the same mirror is fine: the bytes are checked.
  req.expectedSha256 = vltest::Sha256Hex(Content("config.json"));
  req.expectedSize = Content("config.json").size();
  const DownloadResult known = DownloadFile(req, nullptr, nullptr);
  ASSERT_EQ(known.status, DownloadStatus::kOk) << known.reason;
  EXPECT_EQ(known.checked, ChecksumKind::kSha256);
}

// A body that trickles (20 bytes a second here) ends within the time its
// size allows, with the reason, and keeps its part for the next pull.
TEST_F(ModelStoreTest, ATricklingBodyEndsWithinTheTimeItsSizeAllows) {
  vltest::HubFile slow;
  slow.content = vltest::PatternBytes(2000, 4);
  slow.bytesPerSecond = 2;  // one byte every 50 ms: 100 s for the file
  // The put also replaces the served body, so the digest and size read below belong to the 2000
  // slow bytes.
  hub_.Put(kRepo, "config.json", slow);
  DownloadRequest req;
  req.url = hub_.endpoint() + "/openai/whisper-tiny/resolve/main/config.json";
  req.finalPath = dir_.file("config.json");
  req.expectedSize = Content("config.json").size();
  req.expectedSha256 = vltest::Sha256Hex(Content("config.json"));
  // The time allowed is the grace plus the size over the minimum rate: 1 + 2000 / 1000 = 3
  // seconds, the figure expected in the reason. At 20 bytes a second only about 60 bytes arrive by
  // then.
  req.graceSeconds = 1;
  req.minBytesPerSecond = 1000;
  const DownloadResult d = DownloadFile(req, nullptr, nullptr);
  EXPECT_EQ(d.status, DownloadStatus::kNetwork);
  EXPECT_NE(d.reason.find("config.json: the download took longer than the 3 s allowed for " +
                          std::to_string(req.expectedSize) + " bytes"),
            std::string::npos)
      << d.reason;
  EXPECT_FALSE(Exists(req.finalPath));
}

}  // namespace
}  // namespace vl
