/*
 * Pins down how JSON text is parsed, read and written. ParseJson yields a record, or nothing and
 * an optional error text; the typed readers then take one member each and give nullopt, or a null
 * pointer for arrays, when it is missing, of another type or outside its limits. A caller can
 * therefore handle unusable input as an absent value, without catching exceptions.
 */
#include "platform/storage/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace bg {
namespace {

TEST(Json, ParsesRecordsAndReadsTypedMembers) {
  // Starts non-empty to show that a successful parse clears the error text.
  std::string error = "stale";
  const auto record = ParseJson(R"({"coin":250,"nextLevel":12,"boosterList":[3,0,1,3,2],
                                    "name":"Ann","ratio":0.5,"vip":true,"big":3000000000,
                                    "neg":-7,"whole":3.0})",
                                &error);
  ASSERT_TRUE(record);
  EXPECT_EQ(error, "");
  EXPECT_EQ(JsonInt(*record, "coin"), 250);
  EXPECT_EQ(JsonInt(*record, "neg"), -7);
  EXPECT_EQ(JsonNumber(*record, "ratio"), 0.5);
  EXPECT_EQ(JsonNumber(*record, "coin"), 250.0);
  EXPECT_EQ(JsonBool(*record, "vip"), true);
  EXPECT_EQ(JsonString(*record, "name"), "Ann");
  // Missing, of another type or out of range: nothing, never a throw.
  EXPECT_EQ(JsonInt(*record, "missing"), std::nullopt);
  EXPECT_EQ(JsonInt(*record, "name"), std::nullopt);
  EXPECT_EQ(JsonInt(*record, "big"), std::nullopt);
  // 3.0 is parsed as a floating-point number and JsonInt takes integers only; JsonIntIn in the
  // last test does accept such whole values.
  EXPECT_EQ(JsonInt(*record, "whole"), std::nullopt);
  EXPECT_EQ(JsonString(*record, "coin"), std::nullopt);
  EXPECT_EQ(JsonBool(*record, "coin"), std::nullopt);
  EXPECT_EQ(JsonInt((*record)["boosterList"], "coin"), std::nullopt);  // not an object

  nlohmann::json out = nlohmann::json::object();
  out["coin"] = 250;
  out["nextLevel"] = 12;
  out["boosterList"] = {3, 0, 1, 3, 2};
  // Keys come out sorted, not in the order they were added, because nlohmann::json objects are
  // ordered maps by default.
  EXPECT_EQ(ToJsonText(out), R"({"boosterList":[3,0,1,3,2],"coin":250,"nextLevel":12})");
  // The byte FF is invalid in UTF-8 and is written as U+FFFD, whose bytes are EF BF BD, instead of
  // throwing.
  EXPECT_EQ(ToJsonText(nlohmann::json("bad \xff utf-8")), "\"bad \xEF\xBF\xBD utf-8\"");
}

TEST(Json, BadTextGivesAnErrorThatNamesThePlaceButNotTheText) {
  struct Case {
    std::string text;
    const char* expectedInError;
  };
  // Columns count from 1: in {"coin":250,} the closing brace after the comma is the 13th
  // character.
  const Case cases[] = {
      {"", "line 1, column 1"},
      {"{\"coin\":", "unexpected end of input"},
      {"{\"coin\":250,}", "column 13"},
      {"{\"coin\":250}}", "end of input"},
      {"nul", "invalid literal"},
      {"{\"token\":\"secret-abc\x01\"}", "control character"},
      {"[1,2,\n3,,4]", "line 2"},
      {std::string(300, '[') + std::string(300, ']'), "nested deeper than 256"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseJson(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.expectedInError), std::string::npos) << c.text << " -> " << error;
    // The library's messages can quote the input, so neither a stored value nor its exception
    // prefix may reach the error text.
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
  }
  EXPECT_FALSE(ParseJson("[1"));  // the error text is optional

  // Brackets inside strings do not count towards the depth.
  EXPECT_TRUE(ParseJson("[\"" + std::string(1000, '[') + "\\\"\"]"));
  // Depth 256 is still accepted; the 300 levels above are refused.
  EXPECT_TRUE(ParseJson(std::string(256, '[') + std::string(256, ']')));
}

TEST(Json, LimitedReadsNeverWrapAndStopAtTheirLimits) {
  const auto record = ParseJson(R"({"lives":3,"u64":18446744073709551615,"i64min":-9223372036854775808,
      "huge":1e30,"whole":4.0,"half":2.5,"neg":-7,"text":"abc","list":[1,2,3],"nested":{}})");
  ASSERT_TRUE(record);
  using R = JsonRange;
  struct Case {
    const char* member;
    int min, max;
    R range;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"lives", 0, 5, R::Refuse, 3},
      {"u64", 0, 5, R::Refuse, std::nullopt},  // never -1
      {"u64", -10, 5, R::Clamp, 5},
      {"i64min", 0, 5, R::Clamp, 0},
      {"huge", 0, 99, R::Refuse, std::nullopt},
      {"huge", 0, 99, R::Clamp, 99},
      {"whole", 0, 5, R::Refuse, 4},
      {"half", 0, 5, R::Clamp, std::nullopt},  // a fraction is not a count, even clamped
      {"neg", 0, 5, R::Refuse, std::nullopt},
      {"neg", 0, 5, R::Clamp, 0},
      {"text", 0, 5, R::Clamp, std::nullopt},
      {"missing", 0, 5, R::Clamp, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonIntIn(*record, c.member, c.min, c.max, c.range), c.expected) << c.member;
  }
  // The value is 2^64 - 1, which a plain cast to int64_t would turn into -1; it lies above
  // INT64_MAX and is refused.
  EXPECT_EQ(JsonWholeIn((*record)["u64"], 0, INT64_MAX), std::nullopt);
  EXPECT_EQ(JsonWholeIn((*record)["i64min"], INT64_MIN, 0), INT64_MIN);

  // The limits are inclusive: the three characters of "abc" pass a limit of 3 and fail one of 2,
  // and the list below behaves alike.
  EXPECT_EQ(JsonStringAtMost(*record, "text", 3), "abc");
  EXPECT_EQ(JsonStringAtMost(*record, "text", 2), std::nullopt);
  EXPECT_EQ(JsonStringAtMost(*record, "lives", 10), std::nullopt);
  ASSERT_NE(JsonArrayAtMost(*record, "list", 3), nullptr);
  EXPECT_EQ(JsonArrayAtMost(*record, "list", 3)->size(), 3u);
  EXPECT_EQ(JsonArrayAtMost(*record, "list", 2), nullptr);
  EXPECT_EQ(JsonArrayAtMost(*record, "nested", 9), nullptr);
}

}  // namespace
}  // namespace bg
