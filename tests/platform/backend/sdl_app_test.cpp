// The desktop backend turns the platform's application events into the game's pause, resume
// and quit hooks. Runs with SDL's dummy video driver: no display needed.
#ifdef BG_HAVE_SDL
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend/sdl/sdl_app.h"

namespace bg {
namespace {

struct AppEvents : Component {
  std::vector<std::string>* log = nullptr;
  void OnApplicationPause(bool paused) override { log->push_back(paused ? "pause" : "resume"); }
  void OnApplicationQuit() override { log->push_back("quit"); }
};

void Push(Uint32 type, Uint8 windowEvent = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_WINDOWEVENT) e.window.event = windowEvent;
  SDL_PushEvent(&e);
}

TEST(SdlAppTest, PlatformEventsPauseResumeAndQuitTheGame) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::vector<std::string> log;
  SdlOptions options;
  options.audio = false;
  SdlApp app(options);
  ASSERT_TRUE(app.Init());
  app.world().CreateObject("probe").AddComponent<AppEvents>().log = &log;
  ASSERT_TRUE(app.Tick());

  // Going to the background (a phone) and minimising (a desktop) both pause, once.
  Push(SDL_APP_WILLENTERBACKGROUND);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
  ASSERT_TRUE(app.Tick());
  int64_t frame = app.world().time.frameCount;
  ASSERT_TRUE(app.Tick());
  EXPECT_EQ(app.world().time.frameCount, frame) << "no frames run while paused";

  Push(SDL_APP_DIDENTERFOREGROUND);
  ASSERT_TRUE(app.Tick());
  Push(SDL_QUIT);
  EXPECT_FALSE(app.Tick());
  EXPECT_EQ(log, (std::vector<std::string>{"pause", "resume", "quit"}));
}

}  // namespace
}  // namespace bg
#endif
