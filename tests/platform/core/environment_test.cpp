#include "platform/core/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bg {
namespace {

TEST(Environment, TheDesktopsVersionIsTheKernelsMajorAndMinorNumber) {
  const struct {
    const char* release;
    const char* version;
  } cases[] = {
      {"6.8.0-51-generic", "linux 6.8"},
      {"7.3.0-fc-v793", "linux 7.3"},
      {"10.15", "linux 10.15"},
      {"6", "linux 6"},
      {"6.", "linux 6"},
      {"5.4-rc1", "linux 5.4"},
      {"", "linux 0"},
      {"unknown", "linux 0"},
      {".6.1", "linux 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(LinuxVersionFromRelease(c.release), c.version) << c.release;
  EXPECT_EQ(SystemName(), "linux");
  EXPECT_TRUE(SystemVersion().starts_with("linux ")) << SystemVersion();
}

TEST(Environment, AVariableIsReadAndAnUnsetOneIsEmpty) {
  ::setenv("BG_ENVIRONMENT_TEST", "on", 1);
  EXPECT_EQ(EnvironmentValue("BG_ENVIRONMENT_TEST"), "on");
  ::unsetenv("BG_ENVIRONMENT_TEST");
  EXPECT_EQ(EnvironmentValue("BG_ENVIRONMENT_TEST"), "");
  EXPECT_EQ(LocalServicesAddress(), "") << "a desktop has no page address";
}

}  // namespace
}  // namespace bg
