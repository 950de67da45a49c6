// The desktop backend turns the platform's application events into the game's pause, resume
// and quit hooks. Runs with SDL's dummy video driver: no display needed.
#ifdef BG_HAVE_SDL
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend/sdl/sdl_app.h"
#include "platform/render/render_system.h"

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

void PushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

TEST(SdlAppTest, TheWindowsShapeChoosesTheGameAreaAndClicksLandInIt) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  struct Case {
    int width, height;
    SafeInsets insets;      // points
    int gameW, gameH;
    SafeInsets gameInsets;  // game pixels
    Vec2 click, game;       // a click in the window and where the game sees it
  };
  const Case cases[] = {
      // A notch phone: the whole window, its insets passed on.
      {390, 844, {47, 34}, 390, 844, {47, 34}, {10, 10}, {10, 834}},
      // Landscape: the portrait game in the middle, a click on the backdrop outside it.
      {1000, 600, {}, 338, 600, {}, {500, 150}, {169, 450}},
      {1000, 600, {}, 338, 600, {}, {100, 300}, {-231, 300}},
  };
  for (const Case& c : cases) {
    SdlOptions options;
    options.audio = false;
    options.width = c.width;
    options.height = c.height;
    options.safeArea = c.insets;
    SdlApp app(options);
    ASSERT_TRUE(app.Init());
    auto& rs = app.world().GetSubsystem<RenderSystem>();
    EXPECT_EQ(rs.screenWidth(), c.gameW) << c.width << "x" << c.height;
    EXPECT_EQ(rs.screenHeight(), c.gameH) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(rs.safeInsetTop(), c.gameInsets.top);
    EXPECT_FLOAT_EQ(rs.safeInsetBottom(), c.gameInsets.bottom);
    PushMouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(c.click.x), static_cast<int>(c.click.y));
    ASSERT_TRUE(app.Tick());
    EXPECT_EQ(app.world().input.mousePosition(), c.game) << c.width << "x" << c.height;
    PushMouse(SDL_MOUSEBUTTONUP, static_cast<int>(c.click.x), static_cast<int>(c.click.y));
    ASSERT_TRUE(app.Tick());
  }
}

}  // namespace
}  // namespace bg
#endif
