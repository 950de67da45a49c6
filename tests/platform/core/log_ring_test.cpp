// The log ring a crash report copies: credentials redacted as lines are stored, the oldest
// lines dropped, long lines cut.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/log_ring.h"

namespace bg {
namespace {

TEST(LogRingTest, CredentialsAreRedactedAndOrdinaryTextKept) {
  LogRing::RememberSecret("canary-9f2e41");
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"GET https://graph.example/me?access_token=EAAL123456&fields=id", "GET https://graph.example/me?access_token=***&fields=id"},
      {"session ticket: 9F3A-4422-ABCD", "session ticket: ***"},
      {R"(body {"SessionTicket":"ABCDEF-1234","PlayFabId":"42"})", R"(body {"SessionTicket":"***","PlayFabId":"42"})"},
      {"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9", "Authorization: ***"},
      {"X-Sentry-Auth: Sentry sentry_key=abcdef123", "X-Sentry-Auth: ***"},
      {"collector https://pubkey99@127.0.0.1:9000/1 set", "collector https://***@127.0.0.1:9000/1 set"},
      {"the value canary-9f2e41 leaked into free text", "the value *** leaked into free text"},
      {"device login code=WXYZ-1234 shown", "device login code=*** shown"},
      // Nothing of these is a credential.
      {"backend answered status code: 404", "backend answered status code: 404"},
      {"errorCode: 1123 (level 7 loaded)", "errorCode: 1123 (level 7 loaded)"},
      {"opening https://www.example.com/privacy", "opening https://www.example.com/privacy"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactSecrets(c.line), c.expected) << c.line;
  LogRing::ForgetSecrets();
  EXPECT_EQ(RedactSecrets("canary-9f2e41"), "canary-9f2e41");
}

TEST(LogRingTest, KeepsTheLastLinesRedactedAndCut) {
  auto old = Log::SetSink([](LogLevel, std::string_view) {});
  LogRing::Clear();
  for (size_t i = 0; i < LogRing::kLines + 5; ++i) Log::Info("line " + std::to_string(i));
  Log::Warning("token=SECRETVALUE99 " + std::string(400, 'x'));
  Log::SetSink(old);

  const std::string text = LogRing::Text();
  EXPECT_EQ(text.find("line 5\n"), std::string::npos) << "the oldest lines are dropped";
  EXPECT_NE(text.find("[info] line 6\n"), std::string::npos);
  EXPECT_EQ(text.find("SECRETVALUE99"), std::string::npos);
  const size_t last = text.find("[warning] token=***");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(text.size() - last, LogRing::kLineBytes + 1) << "a long line is cut to the slot";

  // Copying into a small buffer stops at its end.
  char small[10];
  EXPECT_EQ(LogRing::CopyTo(small, sizeof(small)), sizeof(small));
}

}  // namespace
}  // namespace bg
