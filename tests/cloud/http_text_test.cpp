// Request texts: percent-encoding, form bodies, queries, header lines,
// Base64 and the JSON layout of the recognition document.
#include <gtest/gtest.h>

#include "cloud/base64.h"
#include "cloud/http_text.h"
#include "cloud/json_fields.h"
#include "cloud/speech_transport.h"

namespace vl {
namespace {

// Both fields are std::string rather than char pointers, so a row can hold a zero byte. The last
// row gives its length, 2, because construction from a bare literal would stop at the zero.
struct EscapeCase {
  std::string in, out;
};

TEST(EscapeComponentTest, KeepsUnreservedAndEncodesEverythingElse) {
  const EscapeCase cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"x y", "x%20y"},
      {"\xE4\xBD\xA0", "%E4%BD%A0"},  // one three-byte character, nine characters out
      {"a+b&c=d/e?f%", "a%2Bb%26c%3Dd%2Fe%3Ff%25"},
      {std::string("\0\xFF", 2), "%00%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeComponent(c.in), c.out) << c.in;
}

TEST(EncodeFormFieldsTest, KeyOrderAndTrailingAmpersand) {
  // The map hands over its keys sorted, so "a" comes first although "b" was written first. Each
  // pair brings its own "&", the last one included.
  EXPECT_EQ(EncodeFormFields({{"b", "x y"}, {"a", "1"}}), "a=1&b=x%20y&");
  EXPECT_EQ(EncodeFormFields({}), "");
  // Byte order, not insertion order: upper case sorts before lower case.
  EXPECT_EQ(EncodeFormFields({{"b", ""}, {"B", "2"}, {"a b", "&"}}), "B=2&a%20b=%26&b=&");
}

TEST(AppendQueryTest, QuestionMarkOrAmpersand) {
  const ParamMap kv{{"k", "v"}};
  const ParamMap none;
  // The map is held by pointer so that a row can pass null. Null and empty maps both leave the URL
  // as it was, without adding a "?".
  struct Case {
    const ParamMap* params;
    std::string url, out;
  } cases[] = {
      {&kv, "https://h/p", "https://h/p?k=v&"},
      {&kv, "https://h/p?a=1", "https://h/p?a=1&k=v&"},
      {&none, "https://h/p", "https://h/p"},
      {nullptr, "https://h/p?x", "https://h/p?x"},
  };
  for (const auto& c : cases) EXPECT_EQ(AppendQuery(c.params, c.url), c.out);
}

TEST(BuildHeaderListTest, NoBlankAfterColon) {
  const auto lines = BuildHeaderList({{"Content-Type", "application/json"}, {"A", "b c"}});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "A:b c");
  EXPECT_EQ(lines[1], "Content-Type:application/json");
}

TEST(Base64Test, LengthsAndPadding) {
  // Four characters per started group of three bytes: 640000 = 3 * 213333 + 1, so 213334 * 4 =
  // 853336 characters, and the single left-over byte gives "==".
  struct Case {
    size_t size;
    size_t chars;
    std::string tail;
  } cases[] = {
      {1, 4, "=="}, {2, 4, "="}, {3, 4, ""}, {640000, 853336, "=="}, {800000, 1066668, "="},
      {320000, 426668, "="},
  };
  for (const auto& c : cases) {
    const std::string data(c.size, '\x5A');
    const std::string b64 =
        Base64Encode(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EXPECT_EQ(b64.size(), c.chars) << c.size;
    const std::string last2 = b64.substr(b64.size() - 2);
    if (c.tail == "==") {
      EXPECT_EQ(last2, "==");
    }
    if (c.tail == "=") {
      EXPECT_EQ(last2[1], '=');
      EXPECT_NE(last2[0], '=');
    }
    if (c.tail.empty()) {
      EXPECT_EQ(b64.find('='), std::string::npos);
    }
  }
  // The last two bytes, FB FF, split into the six-bit values 62, 63 and 60, giving "+/8" and one
  // "=". This pins the standard alphabet, not the URL one with "-" and "_".
  const unsigned char known[] = {'f', 'o', 'o', 'b', 'a', 'r', 0xFB, 0xFF};
  EXPECT_EQ(Base64Encode(known, 6), "Zm9vYmFy");
  EXPECT_EQ(Base64Encode(known, 8), "Zm9vYmFy+/8=");
}

TEST(SerializeJsonTest, TabIndentKeyOrder) {
  Json::Value doc(Json::objectValue);
  doc["b"] = "x";
  doc["a"] = 5;
  EXPECT_EQ(SerializeJson(doc), "{\n\t\"a\" : 5,\n\t\"b\" : \"x\"\n}");
}

TEST(JsonFieldsTest, WrongTypesGiveEmptyResultsNotExceptions) {
  // Only a whole JSON number gives err_no text, and only an array that starts with a string gives
  // a result. The row of 100000 brackets nests deeper than the parser accepts, which must not
  // escape as an exception.
  struct Case {
    std::string json;
    std::string errNo;
    bool hasResult;
  } cases[] = {
      {R"({"err_no":0,"result":["hi"]})", "0", true},
      {R"({"err_no":"502"})", "", false},
      {R"({"err_no":3301.5})", "", false},
      {R"({"err_no":0,"result":"hi"})", "0", false},
      {R"({"err_no":0,"result":[5]})", "0", false},
      {R"({"err_no":0,"result":[]})", "0", false},
      {R"([1,2,3])", "", false},
      {R"("text")", "", false},
      {"not json", "", false},
      {std::string(100000, '['), "", false},
  };
  for (const auto& c : cases) {
    Json::Value doc;
    // The outcome is not checked here, because the readers below must also cope with whatever a
    // failed parse leaves in doc.
    ParseJson(c.json, doc);
    EXPECT_EQ(IntegerMemberText(doc, "err_no"), c.errNo) << c.json.substr(0, 40);
    std::string text;
    EXPECT_EQ(FirstResultText(doc, text), c.hasResult) << c.json.substr(0, 40);
    EXPECT_EQ(StringMemberText(doc, "access_token"), "");
  }
}

}  // namespace
}  // namespace vl
