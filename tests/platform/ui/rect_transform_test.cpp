/*
 * Checks where RectTransform puts boxes on screen, and how CanvasUtils turns a box into a world
 * point. Expected values are worked out by hand for the fixture's 540 x 960 canvas, with y
 * counting up from the bottom. Boxes depend on their parent's rectangle and on the canvas scale,
 * so a change to either moves the results.
 */
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "ui_test_support.h"

namespace bg {
namespace {

// One row of the table: the five layout inputs for a child box and the rectangle they should give.
// The text in what is printed on failure to tell the rows apart.
struct LayoutCase {
  const char* what;
  Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
  Rect screen;  // expected, in a 400 x 200 parent at (100, 100)
};

TEST(RectTransformTest, AnchorsPivotSizeAndPositionPlaceTheBox) {
  // Size is the anchor span plus sizeDelta, and the pivot is the point that lands on the anchor.
  // For "stretched wide" the width is 400 - 20 = 380, centred on x = 300, so the left edge is 110.
  const LayoutCase cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {250, 175, 100, 50}},
      {"moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, -20}, {260, 155, 100, 50}},
      {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {80, 40}, {0, 0}, {100, 260, 80, 40}},
      {"pivot bottom-right", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}, {100, 50}, {0, 0}, {200, 200, 100, 50}},
      {"stretched wide", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {-20, 30}, {0, 0}, {110, 185, 380, 30}},
      {"stretched both", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 100, 400, 200}},
      {"right half", {0.5f, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0}, {300, 100, 200, 200}},
  };
  for (const auto& c : cases) {
    testing::UiFixture ui;
    GameObject& parent = ui.world.CreateObject("Parent", &ui.canvas->transform());
    auto& prt = RectTransform::Of(parent);
    // With anchor and pivot both at the bottom-left corner, anchoredPosition is directly the
    // parent's corner on screen.
    prt.anchorMin = prt.anchorMax = {0, 0};
    prt.pivot = {0, 0};
    prt.sizeDelta = {400, 200};
    prt.anchoredPosition = {100, 100};
    GameObject& child = ui.world.CreateObject("Child", &parent.transform());
    auto& rt = RectTransform::Of(child);
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    rt.sizeDelta = c.sizeDelta;
    rt.anchoredPosition = c.anchoredPosition;
    Rect r = rt.ScreenRect();
    EXPECT_NEAR(r.x, c.screen.x, 1e-3f) << c.what;
    EXPECT_NEAR(r.y, c.screen.y, 1e-3f) << c.what;
    EXPECT_NEAR(r.width, c.screen.width, 1e-3f) << c.what;
    EXPECT_NEAR(r.height, c.screen.height, 1e-3f) << c.what;
  }
}

TEST(RectTransformTest, StretchMarginsTransformScaleAndTheCanvasScale) {
  testing::UiFixture ui;
  GameObject& panel = ui.world.CreateObject("Panel", &ui.canvas->transform());
  // The margins run left, bottom, right, top: 540 - 10 - 30 leaves 500 across and 960 - 20 - 40
  // leaves 900 up.
  RectTransform::Of(panel).Stretch(10, 20, 30, 40);
  Rect r = RectTransform::Of(panel).ScreenRect();
  EXPECT_NEAR(r.x, 10, 1e-3f);
  EXPECT_NEAR(r.y, 20, 1e-3f);
  EXPECT_NEAR(r.width, 500, 1e-3f);
  EXPECT_NEAR(r.height, 900, 1e-3f);
  // Scale turns around the pivot; the transform's position moves the box.
  GameObject& b = ui.Box("B", nullptr, {0.5f, 0.5f}, {100, 100});
  b.transform().localScale = {2, 2, 1};
  b.transform().localPosition = {0, 50, 0};
  // The centre moves from (270, 480) to (270, 530), and the doubled box reaches 100 each way from
  // there, giving 170 and 430.
  Rect s = RectTransform::Of(b).ScreenRect();
  EXPECT_NEAR(s.x, 170, 1e-3f);
  EXPECT_NEAR(s.y, 430, 1e-3f);
  EXPECT_NEAR(s.width, 200, 1e-3f);
  // At twice the reference resolution everything is twice as big on screen.
  ui.world.GetSubsystem<RenderSystem>().SetScreenSize(1080, 1920);
  EXPECT_NEAR(ui.canvas->scaleFactor(), 2, 1e-5f);
  EXPECT_NEAR(RectTransform::Of(panel).ScreenRect().width, 1000, 1e-2f);
  // The centre (270, 530) doubles along with the canvas scale.
  EXPECT_TRUE(RectTransform::Of(b).ContainsScreenPoint({540, 1060}));
  EXPECT_FALSE(RectTransform::Of(b).ContainsScreenPoint({100, 100}));
}

TEST(CanvasUtilsTest, CanvasToWorldPointIsTheWorldCentreOfTheBox) {
  testing::UiFixture ui;
  auto& cam = ui.world.CreateObject("Camera").AddComponent<Camera>();
  cam.orthographicSize = 8;
  cam.transform().localPosition = {1, 2, -10};
  ui.canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
  ui.canvas->worldCamera = cam;
  GameObject& pivot = ui.Box("PrimaryBubblePivot", nullptr, {0.5f, 0}, {80, 80}, {0, 200});
  Vec2 w = CanvasUtils::CanvasToWorldPoint(RectTransform::Of(pivot));
  Vec3 expect = cam.ScreenToWorldPoint({270, 200, 0});
  EXPECT_NEAR(w.x, expect.x, 1e-4f);
  EXPECT_NEAR(w.y, expect.y, 1e-4f);
  // The box is centred at x = 270, the middle of the screen, so its world x equals the camera's
  // own x.
  EXPECT_NEAR(w.x, 1, 1e-4f);
  // On an overlay canvas the world corners are screen pixels.
  ui.canvas->renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  Vec2 s = CanvasUtils::CanvasToWorldPoint(RectTransform::Of(pivot));
  EXPECT_NEAR(s.x, 270, 1e-3f);
  EXPECT_NEAR(s.y, 200, 1e-3f);
}

}  // namespace
}  // namespace bg
