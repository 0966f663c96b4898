// Sentences of a segment: where English and Chinese sentences end, what
// goes with them, and that nothing of the text is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/sentence_split.h"

namespace vl {
namespace {

TEST(SentenceSplit, EndsOfEnglishAndChineseSentences) {
  struct Case {
    const char* text;
    std::vector<std::string> sentences;
  } cases[] = {
      {"One. Two! Three? Four", {"One. ", "Two! ", "Three? ", "Four"}},
      {"Pi is 3.14 today. Yes.", {"Pi is 3.14 today. ", "Yes."}},  // a point inside a number ends nothing
      {"He said \"go.\" Then left.", {"He said \"go.\" ", "Then left."}},
      {"A line\nanother line\n\n", {"A line\n", "another line\n\n"}},
      {"你好。我很好！真的吗？是的；好…", {"你好。", "我很好！", "真的吗？", "是的；", "好…"}},
      {"他说：“走吧。”然后走了。", {"他说：“走吧。”", "然后走了。"}},
      {"no end at all", {"no end at all"}},
      {"", {}},
      {"\n\nText", {"\n\n", "Text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::string> got = SplitSentences(c.text);
    EXPECT_EQ(got, c.sentences);
    std::string joined;
    for (const std::string& s : got) joined += s;
    EXPECT_EQ(joined, c.text);
  }
}

}  // namespace
}  // namespace vl
