// A layout made for 540 x 960 on screens of other shapes: the canvas grows to fit it, a backdrop
// covers the screen without stretching, and the bars keep clear of the safe-area insets
// (taps included).
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "ui_test_support.h"

namespace bg {
namespace {

TEST(ScreenShapeTest, TheCanvasIsNeverSmallerThanItsReferenceAndBackdropsCoverIt) {
  struct Case {
    int width, height;
    Vec2 canvas;    // canvas units
    Rect backdrop;  // screen pixels
  };
  const Case cases[] = {
      {540, 960, {540, 960}, {0, 0, 540, 960}},
      {1080, 1920, {540, 960}, {0, 0, 1080, 1920}},
      {768, 1024, {720, 960}, {0, -170.6667f, 768, 1365.333f}},   // 4:3: room at the sides
      {1080, 2520, {540, 1260}, {-168.75f, 0, 1417.5f, 2520}},    // 21:9: room above and below
  };
  for (const Case& c : cases) {
    testing::UiFixture ui;
    ui.world.GetSubsystem<RenderSystem>().SetScreenSize(c.width, c.height);
    Vec2 size = ui.canvas->canvasSize();
    EXPECT_NEAR(size.x, c.canvas.x, 0.01f) << c.width << "x" << c.height;
    EXPECT_NEAR(size.y, c.canvas.y, 0.01f) << c.width << "x" << c.height;
    GameObject& back = ui.Box("Backdrop", nullptr, {0.5f, 0.5f}, {10, 10});
    RectTransform::Of(back).envelopeAspect = 540.f / 960.f;
    Rect r = RectTransform::Of(back).ScreenRect();
    EXPECT_NEAR(r.x, c.backdrop.x, 0.05f) << c.width << "x" << c.height;
    EXPECT_NEAR(r.y, c.backdrop.y, 0.05f) << c.width << "x" << c.height;
    EXPECT_NEAR(r.width, c.backdrop.width, 0.05f) << c.width << "x" << c.height;
    EXPECT_NEAR(r.height, c.backdrop.height, 0.05f) << c.width << "x" << c.height;
  }
}

TEST(ScreenShapeTest, BarsInsideTheSafeAreaMoveClearOfTheInsetsAndTapsFollow) {
  testing::UiFixture ui;
  auto& rs = ui.world.GetSubsystem<RenderSystem>();
  rs.SetScreenSize(1080, 2340);  // 540 x 1170 canvas units, two pixels a unit
  rs.SetSafeInsets(100, 60);     // pixels: 50 and 30 units
  GameObject& safe = ui.Box("SafeArea", nullptr, {0.5f, 0.5f}, {});
  RectTransform::Of(safe).Stretch();
  RectTransform::Of(safe).insideSafeArea = true;
  GameObject& top = ui.Box("TopBar", &safe.transform(), {0.5f, 1}, {540, 100}, {0, -50});
  GameObject& bottom = ui.Box("BottomBar", &safe.transform(), {0.5f, 0}, {540, 100}, {0, 50});
  GameObject& free = ui.Box("Unsafe", nullptr, {0.5f, 1}, {540, 100}, {0, -50});
  EXPECT_NEAR(RectTransform::Of(top).ScreenRect().y + RectTransform::Of(top).ScreenRect().height, 2340 - 100, 0.01f);
  EXPECT_NEAR(RectTransform::Of(bottom).ScreenRect().y, 60, 0.01f);
  EXPECT_NEAR(RectTransform::Of(free).ScreenRect().y + RectTransform::Of(free).ScreenRect().height, 2340, 0.01f);

  // A button in the top bar takes the taps where it is drawn, not where it would be without
  // the notch.
  top.AddComponent<Image>();
  int clicks = 0;
  top.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
  ui.Tap({540, 2290});
  EXPECT_EQ(clicks, 0);
  ui.Tap({540, 2140});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace bg
