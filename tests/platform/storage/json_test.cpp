#include "platform/storage/json.h"

#include <gtest/gtest.h>

#include <string>

namespace bg {
namespace {

TEST(Json, ParsesRecordsAndReadsTypedMembers) {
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
  EXPECT_EQ(JsonInt(*record, "whole"), std::nullopt);
  EXPECT_EQ(JsonString(*record, "coin"), std::nullopt);
  EXPECT_EQ(JsonBool(*record, "coin"), std::nullopt);
  EXPECT_EQ(JsonInt((*record)["boosterList"], "coin"), std::nullopt);  // not an object

  nlohmann::json out = nlohmann::json::object();
  out["coin"] = 250;
  out["nextLevel"] = 12;
  out["boosterList"] = {3, 0, 1, 3, 2};
  EXPECT_EQ(ToJsonText(out), R"({"boosterList":[3,0,1,3,2],"coin":250,"nextLevel":12})");
  EXPECT_EQ(ToJsonText(nlohmann::json("bad \xff utf-8")), "\"bad \xEF\xBF\xBD utf-8\"");
}

TEST(Json, BadTextGivesAnErrorThatNamesThePlaceButNotTheText) {
  struct Case {
    std::string text;
    const char* expectedInError;
  };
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
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
  }
  EXPECT_FALSE(ParseJson("[1"));  // the error text is optional

  // Brackets inside strings do not count towards the depth.
  EXPECT_TRUE(ParseJson("[\"" + std::string(1000, '[') + "\\\"\"]"));
  EXPECT_TRUE(ParseJson(std::string(256, '[') + std::string(256, ']')));
}

}  // namespace
}  // namespace bg
