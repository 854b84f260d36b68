// The answer fuzz target's corpus (tests/fuzz/answers/corpus) and every input that once
// broke it (tests/fuzz/answers/regressions), each checked as the fuzz target checks it; and
// the claims themselves, on texts whose escaping is known.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "AnswerClaims.h"

namespace {
TEST(AnswerCorpus, EveryKeptAnswerKeepsTheReadersAndTheEscapingsClaims) {
  int answers = 0;
  for (const char* folder : {"tests/fuzz/answers/corpus", "tests/fuzz/answers/regressions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(LUMIVANE_SOURCE_DIR) + "/" + folder)) {
      if (entry.path().filename().string().front() == '.') continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(brokenAnswerClaim(answer), "") << entry.path();
      ++answers;
    }
  }
  EXPECT_GT(answers, 0) << "the corpus is where the test looks";
}

// The check finds what it is there to find: controls shown as they are, and escapes that
// do not tell the text back.
TEST(AnswerCorpus, TheEscapeClaimFindsAControlShownAndATextThatCannotBeToldBack) {
  EXPECT_EQ(brokenEscapeClaim("1.0 \xe2\x80\xae \xd7\xa9 \x85 \\ \n"), "");
  EXPECT_NE(answer_claims::controlShown("1.0\xe2\x80\xae"), "");
  EXPECT_NE(answer_claims::controlShown("\xc2\x85"), "");
  EXPECT_NE(answer_claims::controlShown("\xff"), "");
  std::string refused, back, why;
  EXPECT_FALSE(answer_claims::unescape("a\\q", refused, why));
  ASSERT_TRUE(answer_claims::unescape("\\u202e\\x85\\\\\\n", back, why)) << why;
  EXPECT_EQ(back, "\xe2\x80\xae\x85\\\n");
}
}  // namespace
