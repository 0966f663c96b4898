/*
 * Turns the update service's JSON reply into changes to the AppInfo record. ApplyUpdateReply first
 * checks the reply, then compares versions, rewrites the notes and reads the support account out
 * of a "name:value;name:value" list. Member values pass through MemberText, so numbers and strings
 * are treated alike.
 */
#include "update/update_reply.h"

#include <cstring>

#include <json/value.h>

#include "cloud/json_fields.h"
#include "support/strings.h"

namespace vl {
namespace {

// A member read as text: a string as it is, an integral number in decimal.
std::string MemberText(const Json::Value& object, const char* key) {
  // An errno of 1000 therefore matches whether it is sent as a number or as "1000".
  std::string number = IntegerMemberText(object, key);
  return number.empty() ? StringMemberText(object, key) : number;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "007" gives "7", and "000" gives "0" rather than an empty text.
std::string WithoutLeadingZeros(const std::string& digits) {
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string("0") : digits.substr(first);
}

// strcmp on unsigned characters: a zero byte ends either text.
int CompareAsCText(const std::string& a, const std::string& b) {
  return std::strcmp(a.c_str(), b.c_str());
}

std::u16string Lowered(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return s;
}

// One "name:value" entry: the name is the first ':'-delimited token, the
// value everything after the ':' that ends it (further ':' stay in it).
void ApplyEntry(const std::u16string& entry, std::u16string& supportAccount) {
  // For "::QQ:Ab:c" the name is "QQ" and the value "Ab:c", stored as "ab:c". A bare "qq" stores an
  // empty account.
  const size_t start = entry.find_first_not_of(u':');
  if (start == std::u16string::npos) return;  // no name
  const size_t end = entry.find(u':', start);
  const std::u16string name = entry.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
  const std::u16string value = end == std::u16string::npos ? std::u16string() : entry.substr(end + 1);
  if (Lowered(name) == u"qq") supportAccount = Lowered(value);
}

}  // namespace

// Digit texts are compared by length first, so their size cannot overflow and "1000" is newer than
// "999", which plain text order would reverse. If either side is empty or has another character,
// text order decides.
bool IsNewerVersion(const std::string& latest, const std::string& current) {
  if (AllDigits(latest) && AllDigits(current)) {
    const std::string a = WithoutLeadingZeros(latest), b = WithoutLeadingZeros(current);
    return a.size() != b.size() ? a.size() > b.size() : a > b;
  }
  return CompareAsCText(latest, current) > 0;
}

// Each comma becomes two spaces and a line break: "a,b" gives "a  \nb".
std::u16string NotesFromMemo(const std::u16string& memo) {
  std::u16string notes;
  for (char16_t c : memo) {
    if (c == u',') {
      notes += u"  \n";
    } else {
      notes.push_back(c);
    }
  }
  return notes;
}

// Takes one entry per round and keeps what follows its ';'. Empty entries are skipped, and a later
// qq entry replaces an earlier one.
void ApplyLoadUrl(const std::u16string& text, std::u16string& supportAccount) {
  std::u16string list = text;
  while (!list.empty()) {
    const size_t start = list.find_first_not_of(u';');
    if (start == std::u16string::npos) return;  // only ';': an entry without a name
    const size_t end = list.find(u';', start);
    ApplyEntry(list.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start), supportAccount);
    list = end == std::u16string::npos ? std::u16string() : list.substr(end + 1);
  }
}

// Both refusals come before the first change, so a refused reply leaves info untouched. True means
// the reply was accepted, not that a newer version exists.
bool ApplyUpdateReply(const std::string& body, AppInfo& info) {
  Json::Value reply;
  if (!ParseJson(body, reply)) return false;
  if (MemberText(reply, "errno") != "1000") return false;
  const Json::Value& res = reply.isMember("res") ? reply["res"] : Json::Value::nullSingleton();
  // The flag is only raised here, never cleared, so an earlier find survives a later reply.
  if (IsNewerVersion(MemberText(res, "OlVersion"), info.versionNumber)) info.updateAvailable = true;
  const std::string memo = MemberText(res, "UpdateMemo");
  if (!memo.empty()) {
    const std::u16string wide = Utf8ToWide(memo);
    // Missing or unconvertible notes keep the ones already in the record.
    if (!wide.empty()) info.updateNotes = NotesFromMemo(wide);
  }
  ApplyLoadUrl(Utf8ToWide(MemberText(res, "LoadUrl")), info.supportAccount);
  return true;
}

}  // namespace vl
