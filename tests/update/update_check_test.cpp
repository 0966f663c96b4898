// The update check against a real loopback server: the reply rules, the
// request it sends, and the cases where no request may go out at all.
#include <gtest/gtest.h>


#include "support/settings.h"
#include "tests/common/form_server.h"
#include "update/update_check.h"
#include "update/update_reply.h"

namespace vl {
namespace {

// The baseline record that the tests passing their own AppInfo start from. versionInfo is the
// product id, version number and sub id run together: 430, 224 and 001 give 430224001. Nothing
// derives it here, so a change to one part has to be repeated in it. updateAvailable is left at
// its default, which the tests expect to be false.
AppInfo StartRecord() {
  AppInfo info;
  info.productId = "430";
  info.versionNumber = "224";
  info.subId = "001";
  info.versionInfo = "430224001";
  info.supportAccount = u"10001";
  info.updateNotes = u"old notes";
  return info;
}

// errnoJson is pasted in as raw JSON, so the caller decides between text ("\"1000\"") and a number
// ("1000"). An empty res leaves the member out altogether: Reply("1000", "") gives {"errno":1000},
// while a res of "5" gives {"errno":1000,"res":5}.
std::string Reply(const std::string& errnoJson, const std::string& res) {
  return "{\"errno\":" + errnoJson + (res.empty() ? "" : ",\"res\":" + res) + "}";
}

TEST(UpdateCheckTest, RepliesTable) {
  // applied is what CheckForUpdate returns, and available is the flag it leaves in the record. The
  // two differ on purpose: a reply offering the version already installed is applied but makes
  // nothing available.
  struct Case {
    const char* name;
    std::string body;
    bool applied;
    bool available;
    std::u16string notes;
    std::u16string account;
  };
  // These repeat the values set in StartRecord, so a case that expects them says the reply left
  // that field alone.
  const std::u16string kOld = u"old notes", kShipped = u"10001";
  // The version cases compare with 224. Digits compare as numbers: 1000 is newer and 23 older,
  // though text order would say the opposite of both. Anything else compares as text: "22a" is
  // newer because 'a' sorts after '4', and "2.2.5" is older because '.' sorts before '2'. In the
  // notes a comma becomes two spaces and a line break. LoadUrl is split at semicolons, and the
  // first colon after a name starts its value.
  const Case cases[] = {
      {"newer", Reply("\"1000\"", R"({"OlVersion":"225"})"), true, true, kOld, kShipped},
      {"same", Reply("\"1000\"", R"({"OlVersion":"224"})"), true, false, kOld, kShipped},
      {"1000 is a larger number", Reply("\"1000\"", R"({"OlVersion":"1000"})"), true, true, kOld, kShipped},
      {"23 is a smaller number", Reply("\"1000\"", R"({"OlVersion":"23"})"), true, false, kOld, kShipped},
      {"3 is a smaller number", Reply("\"1000\"", R"({"OlVersion":"3"})"), true, false, kOld, kShipped},
      {"leading zeros", Reply("\"1000\"", R"({"OlVersion":"0225"})"), true, true, kOld, kShipped},
      {"text: letter after digits", Reply("\"1000\"", R"({"OlVersion":"22a"})"), true, true, kOld, kShipped},
      {"text: dotted is smaller", Reply("\"1000\"", R"({"OlVersion":"2.2.5"})"), true, false, kOld, kShipped},
      {"version as a number", Reply("\"1000\"", R"({"OlVersion":225})"), true, true, kOld, kShipped},
      {"version of another type", Reply("\"1000\"", R"({"OlVersion":[225]})"), true, false, kOld, kShipped},
      {"errno as a number", Reply("1000", R"({"OlVersion":"225"})"), true, true, kOld, kShipped},
      {"errno 1001 as text", Reply("\"1001\"", R"({"OlVersion":"225","UpdateMemo":"x"})"), false, false, kOld,
       kShipped},
      {"errno 1001 as a number", Reply("1001", R"({"OlVersion":"225"})"), false, false, kOld, kShipped},
      {"errno as a float", Reply("1000.5", R"({"OlVersion":"225"})"), false, false, kOld, kShipped},
      {"no errno", R"({"res":{"OlVersion":"225"}})", false, false, kOld, kShipped},
      {"no res", Reply("\"1000\"", ""), true, false, kOld, kShipped},
      {"res no object", Reply("\"1000\"", "5"), true, false, kOld, kShipped},
      {"html page", "<html><body>502 Bad Gateway</body></html>", false, false, kOld, kShipped},
      {"empty body", "", false, false, kOld, kShipped},
      {"a JSON array", "[1000]", false, false, kOld, kShipped},
      {"notes", Reply("\"1000\"", R"({"UpdateMemo":"a,b"})"), true, false, u"a  \nb", kShipped},
      {"UTF-8 notes", Reply("\"1000\"", R"({"UpdateMemo":"修复崩溃,新增英文识别"})"), true, false,
       u"修复崩溃  \n新增英文识别", kShipped},
      {"empty notes keep the old", Reply("\"1000\"", R"({"UpdateMemo":""})"), true, false, kOld, kShipped},
      {"qq upper case", Reply("\"1000\"", R"({"LoadUrl":"QQ:12345;x:y"})"), true, false, kOld, u"12345"},
      {"value lower-cased", Reply("\"1000\"", R"({"LoadUrl":"qq:AbC"})"), true, false, kOld, u"abc"},
      {"further colons stay in the value", Reply("\"1000\"", R"({"LoadUrl":"qq:123:4"})"), true, false, kOld,
       u"123:4"},
      {"a:b:c names a", Reply("\"1000\"", R"({"LoadUrl":"a:b:c"})"), true, false, kOld, kShipped},
      {"only semicolons", Reply("\"1000\"", R"({"LoadUrl":";;"})"), true, false, kOld, kShipped},
      {"leading and trailing semicolons", Reply("\"1000\"", R"({"LoadUrl":";;qq:777;"})"), true, false, kOld,
       u"777"},
      {"later qq wins", Reply("\"1000\"", R"({"LoadUrl":"qq:1;qq:2"})"), true, false, kOld, u"2"},
      {"qq without value", Reply("\"1000\"", R"({"LoadUrl":"qq"})"), true, false, kOld, u""},
      {"name after colons", Reply("\"1000\"", R"({"LoadUrl":"::qq:5"})"), true, false, kOld, u"5"},
      {"only colons", Reply("\"1000\"", R"({"LoadUrl":":::"})"), true, false, kOld, kShipped},
      {"LoadUrl of another type", Reply("\"1000\"", R"({"LoadUrl":{"qq":1}})"), true, false, kOld, kShipped},
  };
  // One server serves the whole table, so its list of seen requests can be counted against the
  // cases at the end.
  vltest::FormServer server;
  for (const Case& c : cases) {
    server.SetReply(c.body);
    // A fresh record for each case, because an offer or an account taken from one reply stays in
    // the record and would show up in the next case.
    AppInfo info = StartRecord();
    EXPECT_EQ(CheckForUpdate(server.base() + "/info", info), c.applied) << c.name;
    EXPECT_EQ(info.updateAvailable, c.available) << c.name;
    EXPECT_EQ(info.updateNotes, c.notes) << c.name;
    EXPECT_EQ(info.supportAccount, c.account) << c.name;
  }
  const auto seen = server.Seen();
  // Exactly one request per case, the refused and unreadable replies included: a bad reply is not
  // asked for again.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (const auto& s : seen) {
    EXPECT_EQ(s.method, "GET");
    EXPECT_EQ(s.versionInformation, "430224001");
  }
}

// The table starts every case from a fresh record, so it cannot show what a second reply does to
// an earlier offer. Here one record goes through three replies: 225 makes the offer, 224 is
// applied without withdrawing it, and an unreadable body is refused without touching it.
TEST(UpdateCheckTest, ALaterReplyWithoutNewerVersionKeepsTheOffer) {
  vltest::FormServer server;
  AppInfo info = StartRecord();
  server.SetReply(Reply("\"1000\"", R"({"OlVersion":"225","UpdateMemo":"n1"})"));
  EXPECT_TRUE(CheckForUpdate(server.base() + "/info", info));
  // This reply has no UpdateMemo, so the notes n1 from the first one must survive it.
  server.SetReply(Reply("\"1000\"", R"({"OlVersion":"224"})"));
  EXPECT_TRUE(CheckForUpdate(server.base() + "/info", info));
  server.SetReply("not json");
  EXPECT_FALSE(CheckForUpdate(server.base() + "/info", info));
  EXPECT_TRUE(info.updateAvailable);
  EXPECT_EQ(info.updateNotes, u"n1");
}

TEST(UpdateCheckTest, NoRequestWithoutAnAddressAndNoChangeWithoutAServer) {
  vltest::FormServer server;
  // The waiting reply offers a newer version, so a request that did go out would also show in the
  // record.
  server.SetReply(Reply("\"1000\"", R"({"OlVersion":"225"})"));
  AppInfo info = StartRecord();
  EXPECT_FALSE(CheckForUpdate("", info));
  EXPECT_FALSE(CheckForUpdate("file:///etc/passwd", info));
  // The server really listens at this address and only the scheme is absent, so the empty list
  // below proves that none is guessed.
  EXPECT_FALSE(CheckForUpdate("127.0.0.1:" + std::to_string(server.port()) + "/info", info));
  EXPECT_TRUE(server.Seen().empty());

  const std::string url = server.base() + "/info";
  server.Stop();
  // The address is well formed but nobody answers now: a failed connection returns false and
  // leaves the record as it was.
  EXPECT_FALSE(CheckForUpdate(url, info));
  EXPECT_FALSE(info.updateAvailable);
  EXPECT_EQ(info.supportAccount, u"10001");
}

TEST(UpdateCheckTest, RequestAddressAndUpdaterArguments) {
  EXPECT_EQ(UpdateRequestUrl("https://u.example/check", "430224001"),
            "https://u.example/check?version_information=430224001");
  // An address that already has a query gets its parameter with & instead of ?, the fragment is
  // dropped, and the space in the value is escaped as %20.
  EXPECT_EQ(UpdateRequestUrl("https://u.example/check?ch=1#top", "430 224"),
            "https://u.example/check?ch=1&version_information=430%20224");
  // The reply names the support account: plain http only on loopback.
  EXPECT_EQ(UpdateRequestUrl("http://u.example/check", "1"), "https://u.example/check?version_information=1");
  EXPECT_EQ(UpdateRequestUrl("http://127.0.0.1:99/c", "1"), "http://127.0.0.1:99/c?version_information=1");
  // An empty result means that no request may be made. An empty address and a scheme other than
  // http or https both end there.
  EXPECT_EQ(UpdateRequestUrl("", "1"), "");
  EXPECT_EQ(UpdateRequestUrl("ftp://u.example/c", "1"), "");
  // The scheme in any letter case, as for every address the program takes.
  EXPECT_EQ(UpdateRequestUrl("HtTp://127.0.0.1:99/c", "1"), "http://127.0.0.1:99/c?version_information=1");
  // Both rules at once: the scheme is recognised in capitals, and plain http to a host that is not
  // loopback still becomes https.
  EXPECT_EQ(UpdateRequestUrl("HTTP://u.example/c", "1"), "https://u.example/c?version_information=1");

  AppInfo info = StartRecord();
  // The version number, a space, then the full version information.
  EXPECT_EQ(UpdaterArguments(info), "224 430224001");
  // The product id is also the prefix of versionInfo, so both are changed together to keep the
  // record consistent.
  info.productId = "401";
  info.versionInfo = "401224001";
  EXPECT_EQ(UpdaterArguments(info), "224 401224001");
}

TEST(UpdateCheckTest, ProcessWideCheckReadsTheSettingsAndMakesNoRequestByDefault) {
  // The test main gives this process a fresh data folder: a default settings
  // file, whose UpdateUrl is empty.
  AppInfo& info = GetMutableAppInfo();
  // The overload without arguments works on the process-wide record, which info refers to, so the
  // checks below see whatever it changed.
  EXPECT_FALSE(CheckForUpdate());
  EXPECT_FALSE(info.updateAvailable);
  EXPECT_EQ(info.supportAccount, std::u16string(kShippedSupportAccount));
  EXPECT_EQ(UpdaterArguments(), "224 430224001");
}

TEST(UpdateCheckTest, CutShortAndHostileRepliesChangeNothing) {
  // A transfer cut short leaves a prefix of the reply: none applies.
  const std::string full = Reply("\"1000\"", R"({"OlVersion":"225","UpdateMemo":"a,b","LoadUrl":"qq:9"})");
  // Runs from the empty body up to the reply without its closing brace. That last prefix already
  // holds every field in full, so a reader that applied fields as it met them would fail here.
  for (size_t n = 0; n < full.size(); ++n) {
    AppInfo info = StartRecord();
    EXPECT_FALSE(ApplyUpdateReply(full.substr(0, n), info)) << n;
    EXPECT_FALSE(info.updateAvailable) << n;
    EXPECT_EQ(info.supportAccount, u"10001") << n;
  }
  AppInfo info = StartRecord();
  // The counterpart to the loop: the whole reply does apply, so the prefixes were refused for
  // being cut and not for their content.
  EXPECT_TRUE(ApplyUpdateReply(full, info));
  EXPECT_EQ(info.supportAccount, u"9");

  // A hundred thousand levels would exhaust the stack of a parser that recurses without a depth
  // limit.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string hostile[] = {deep, std::string("{\"errno\":\"1000\",\"res\":") + deep + "}",
                                 "{\"errno\":\"1000\",\"res\":{\"UpdateMemo\":\"\xFF\xFE,\"}}",
                                 std::string("{\"errno\":\"10\0\"}", 14)};
  for (const std::string& body : hostile) {
    AppInfo record = StartRecord();
    // The result is ignored because only the record matters here: whether or not such a body
    // counts as applied, it must offer no version and leave the notes alone.
    ApplyUpdateReply(body, record);
    EXPECT_FALSE(record.updateAvailable);
    EXPECT_EQ(record.updateNotes, u"old notes") << "notes that are no UTF-8 leave the old ones";
  }
}

}  // namespace
}  // namespace vl
