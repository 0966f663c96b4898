// The store's small parts: ETags read as checksums and checked against the
// digests of real tools (git hash-object, sha256sum), download addresses
// that cannot leave their place in the path, and the choice of folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/models/hub_address.h"
#include "engine/models/hub_checksum.h"
#include "engine/models/models_folder.h"
#include "support/paths.h"
#include "tests/common/test_support.h"
#include "tests/engine/models/fake_hub.h"
#include "tests/support/scoped_env.h"

namespace vl {
namespace {

// Calls the model store's helper functions directly, without starting the program, and compares
// their results with fixed values or with the output of git and sha256sum. FirstWord cuts a tool's
// output line down to the digest in front of the first blank. The checksum and address tests rely
// on an empty string as the sign of refusal or failure, while the folder tests read an empty
// problem as "usable". Environment changes are scoped, and files and links are made in a temporary
// folder for each test.
std::string FirstWord(const std::string& s) { return s.substr(0, s.find_first_of(" \t\n")); }

TEST(HubChecksumTest, EtagsAreReadAsTheHubMeansThem) {
  // The number of hex digits decides the kind: 64 are read as SHA-256 and 40 as a git blob's
  // SHA-1, while 39 give no checksum at all.
  const std::string sha256(64, 'a'), sha1(40, 'b');
  struct Case {
    std::string etag;
    ChecksumKind kind;
    std::string hex;
  } cases[] = {
      {"\"" + sha256 + "\"", ChecksumKind::kSha256, sha256},
      {"W/\"" + sha1 + "\"", ChecksumKind::kGitBlobSha1, sha1},
      {"\"7EBD0E69E78190FFE1438491FA05CC1F5C1AA3A4C4DB3BC1723ADBB551EA2395\"", ChecksumKind::kSha256,
       "7ebd0e69e78190ffe1438491fa05cc1f5c1aa3a4c4db3bc1723adbb551ea2395"},
      {sha1, ChecksumKind::kGitBlobSha1, sha1},
      {"\"" + std::string(39, 'c') + "\"", ChecksumKind::kNone, ""},
      {"\"5d41402abc4b2a76b9719d911017c592-3\"", ChecksumKind::kNone, ""},  // a multipart upload's ETag
      {"", ChecksumKind::kNone, ""},
  };
  for (const Case& c : cases) {
    const HubChecksum got = ChecksumFromEtag(c.etag);
    EXPECT_EQ(got.kind, c.kind) << c.etag;
    // The W/ mark and the quotes are gone and the digits are in lower case, so the text can be
    // compared directly with a computed digest.
    EXPECT_EQ(got.hex, c.hex) << c.etag;
  }
}

TEST(HubChecksumTest, DigestsMatchGitAndSha256sum) {
  ASSERT_TRUE(vltest::HaveTool("git") && vltest::HaveTool("sha256sum"));
  vltest::TempDir dir;
  // An empty file, a short one and one of 3 << 20 = 3145728 bytes. The empty one matters for git,
  // whose blob digest also covers a header with the size and so differs from a plain SHA-1.
  for (const std::string& content : {std::string(), std::string("{\"a\": 1}\n"), vltest::PatternBytes(3 << 20, 5)}) {
    const std::string path = dir.file("f.bin");
    vltest::WriteFile(path, content);
    std::string git, sha;
    // Without --no-filters git may convert line endings first and hash other bytes than those on
    // disk.
    ASSERT_EQ(vltest::RunTool({"git", "hash-object", "--no-filters", path}, &git), 0);
    ASSERT_EQ(vltest::RunTool({"sha256sum", path}, &sha), 0);
    std::string why;
    EXPECT_EQ(DigestOfFile(path, ChecksumKind::kGitBlobSha1, &why), FirstWord(git)) << why;
    EXPECT_EQ(DigestOfFile(path, ChecksumKind::kSha256, &why), FirstWord(sha)) << why;
  }
  std::string why;
  // An unreadable file gives an empty digest and a reason, not the digest of empty content.
  EXPECT_EQ(DigestOfFile(dir.file("absent"), ChecksumKind::kSha256, &why), "");
  EXPECT_NE(why.find("cannot read"), std::string::npos);
}

TEST(HubAddressTest, NamesCannotLeaveTheirPlaceInThePath) {
  const std::string hub = "https://huggingface.co";
  EXPECT_EQ(HubFileUrl(hub, "openai/whisper-tiny", "config.json"),
            "https://huggingface.co/openai/whisper-tiny/resolve/main/config.json");
  // The endpoint's final slash does not double up, and a slash inside a file name is kept as a
  // subfolder.
  EXPECT_EQ(HubFileUrl("http://127.0.0.1:8080/", "a/b", "onnx/model.onnx"),
            "http://127.0.0.1:8080/a/b/resolve/main/onnx/model.onnx");
  // Names are refused, not escaped. "a%2e" is among them because %2e decodes to a dot.
  for (const char* repo : {"", "../x", "a/../b", "/a", "a/", "a b", "a?b", "a#b", "a%2e"})
    EXPECT_EQ(HubFileUrl(hub, repo, "f"), "") << repo;
  for (const char* file : {"", "..", "x/../../y", "a//b", "f?x=1"}) EXPECT_EQ(HubFileUrl(hub, "a/b", file), "") << file;
  for (const char* endpoint : {"", "ftp://h", "file:///etc", "http://", "huggingface.co"})
    EXPECT_EQ(HubFileUrl(endpoint, "a/b", "f"), "") << endpoint;
}

TEST(HubAddressTest, HfEndpointNamesAMirror) {
  {
    // nullopt stands for a variable that is not set at all; the last case below sets it to an
    // empty string and expects the same default.
    vltest::ScopedEnv env("HF_ENDPOINT", std::nullopt);
    EXPECT_EQ(HubEndpoint(), "https://huggingface.co");
  }
  {
    vltest::ScopedEnv env("HF_ENDPOINT", std::string("http://127.0.0.1:9/mirror//"));
    // Both trailing slashes are cut, but the mirror's own path stays.
    EXPECT_EQ(HubEndpoint(), "http://127.0.0.1:9/mirror");
  }
  vltest::ScopedEnv env("HF_ENDPOINT", std::string(""));
  EXPECT_EQ(HubEndpoint(), "https://huggingface.co");
}

TEST(ModelsFolderTest, CommandLineThenSettingThenDataFolder) {
  vltest::TempDir dir;
  const std::string ini = dir.file("config.ini");
  // The key under [Other] must be ignored. Blanks around key and value and the carriage return are
  // dropped, while the space inside "My Models" stays.
  vltest::WriteFile(ini, "[Other]\nModelsFolder=/wrong\n[App]\nEngine=local\n ModelsFolder = /srv/My Models/ \r\n");
  EXPECT_EQ(ModelsFolderSetting(ini), "/srv/My Models/");
  // ModelsFolderSetting returned the final slash as written; it is removed here, for a folder from
  // the command line as for one from the settings.
  EXPECT_EQ(ResolveModelsFolder("/cli/dir/", ini), "/cli/dir");
  EXPECT_EQ(ResolveModelsFolder("", ini), "/srv/My Models");
  vltest::WriteFile(ini, "[App]\nModelsFolder=~/models\n");
  EXPECT_EQ(ResolveModelsFolder("", ini), std::string(getenv("HOME")) + "/models");
  vltest::WriteFile(ini, "[App]\nEngine=local\n");
  // GetProgramDataFolder already ends with a slash, so "models" is appended directly.
  EXPECT_EQ(ResolveModelsFolder("", ini), GetProgramDataFolder() + "models");
  // A settings file that does not exist counts here as one without the key. It is the command
  // line's --settings that reports it as an error.
  EXPECT_EQ(ResolveModelsFolder("", dir.file("none.ini")), std::string(getenv("XDG_DATA_HOME")) + "/Vocalith/models");
}

TEST(ModelsFolderTest, AFolderThatCannotBeUsedIsNamedWithItsReason) {
  vltest::TempDir dir;
  const std::string file = dir.file("plain-file");
  vltest::WriteFile(file, "x");
  ASSERT_EQ(symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("loop-b").c_str(), dir.file("loop-a").c_str()), 0);
  // Two links that point at each other, so the loop shows only after following more than one step.
  ASSERT_EQ(symlink(dir.file("loop-a").c_str(), dir.file("loop-b").c_str()), 0);
  ASSERT_EQ(symlink(dir.path().c_str(), dir.file("to-a-folder").c_str()), 0);
  struct Case {
    std::string folder;
    std::string problem;  // "" = usable
  } cases[] = {
      {dir.path(), ""},
      {dir.file("not-yet"), ""},
      {dir.file("to-a-folder"), ""},
      {file, "the models folder " + file + " is a file, not a folder"},
      {dir.file("dangling"), "the models folder " + dir.file("dangling") + " is a link to " + dir.file("gone") +
                                 ", which does not exist"},
      {dir.file("loop-a"), "the models folder " + dir.file("loop-a") + " is a link loop"},
  };
  // A folder that does not exist yet counts as usable, but a link to a missing place does not.
  for (const Case& c : cases) EXPECT_EQ(ModelsFolderProblem(c.folder), c.problem) << c.folder;
  // Making a folder where a broken link stands says what is in the way.
  std::string why;
  EXPECT_FALSE(MakeFolderTree(dir.file("dangling"), &why));
  EXPECT_NE(why.find("a link to a place that does not exist is in the way"), std::string::npos) << why;
  EXPECT_FALSE(MakeFolderTree(dir.file("loop-a"), &why));
  EXPECT_NE(why.find("a link loop is in the way"), std::string::npos) << why;
}

}  // namespace
}  // namespace vl
