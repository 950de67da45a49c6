/*
 * Checks which UI objects a screen point hits and in what order, by building small scenes and
 * asking UiSystem for the hits. Each test makes its own fixture, lays boxes around the screen
 * middle at (270, 480), and compares names or the topmost object with what is expected. The cases
 * cover stacking, enlarged touch areas, mask clipping and canvas modes. Some tests change the
 * scene between queries, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "ui_test_support.h"

namespace bg {
namespace {

// Keeps the order of the hits, so comparing the result checks the stacking as well as the set of
// objects.
std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
  std::vector<std::string> out;
  for (auto& h : hits) out.push_back(h.gameObject->name());
  return out;
}

TEST(UiRaycastTest, ListsObjectsUnderThePointerTopmostFirst) {
  testing::UiFixture ui;
  GameObject& back = ui.Box("Back", nullptr, {0.5f, 0.5f}, {400, 400});
  back.AddComponent<Image>();
  GameObject& child = ui.Box("Child", &back.transform(), {0.5f, 0.5f}, {100, 100});
  child.AddComponent<Image>();
  GameObject& label = ui.Box("Label", &child.transform(), {0.5f, 0.5f}, {100, 100});
  // The label covers the same square as Child, x 220..320, so its absence from the hits at x 300
  // comes from this flag alone.
  label.AddComponent<Text>("hi").raycastTarget = false;
  GameObject& front = ui.Box("Front", nullptr, {0.5f, 0.5f}, {50, 50}, {40, 0});
  front.AddComponent<Image>();
  // A second canvas with a higher order is above everything of the first.
  GameObject& topCanvas = ui.world.CreateObject("TopCanvas");
  RectTransform::Of(topCanvas);
  topCanvas.AddComponent<Canvas>().order = 5;
  GameObject& popup = ui.world.CreateObject("Popup", &topCanvas.transform());
  RectTransform::Of(popup).SetAnchor({0.5f, 0.5f}, {60, 60}, {-100, 0});
  popup.AddComponent<Image>();

  auto& sys = ui.world.GetSubsystem<UiSystem>();
  // x 300 lies in Front (285..335), Child (220..320) and Back (70..470).
  EXPECT_EQ(Names(sys.RaycastAll({270 + 30, 480})), (std::vector<std::string>{"Front", "Child", "Back"}));
  EXPECT_EQ(Names(sys.RaycastAll({270 - 100, 480})), (std::vector<std::string>{"Popup", "Back"}));
  EXPECT_TRUE(sys.RaycastAll({10, 10}).empty());
  // Sibling order decides within a canvas.
  front.transform().SetSiblingIndex(0);
  // Front is now the first sibling, so it drops below Back and also below Back's child.
  EXPECT_EQ(Names(sys.RaycastAll({270 + 30, 480})), (std::vector<std::string>{"Child", "Back", "Front"}));
  // Inactive objects, and canvas groups that let the pointer through, are not listed.
  child.SetActive(false);
  // The group sits on Back only; Front is a sibling outside it and stays hittable.
  back.AddComponent<CanvasGroup>().blocksRaycasts = false;
  EXPECT_EQ(Names(sys.RaycastAll({270 + 30, 480})), (std::vector<std::string>{"Front"}));
}

TEST(UiRaycastTest, SmallControlsTakeTapsAroundThemUpToTheTouchSize) {
  testing::UiFixture ui;
  ui.Box("Back", nullptr, {0.5f, 0.5f}, {500, 400}).AddComponent<Image>();
  GameObject& pause = ui.Box("Pause", nullptr, {0.5f, 0.5f}, {50, 50}, {-200, 0});  // x 45..95
  pause.AddComponent<Image>();
  pause.AddComponent<Button>();
  GameObject& swap = ui.Box("Swap", nullptr, {0.5f, 0.5f}, {20, 20}, {-155, 0});  // x 105..125
  swap.AddComponent<Image>().touchControl = true;
  ui.Box("Decor", nullptr, {0.5f, 0.5f}, {20, 20}).AddComponent<Image>();  // x 260..280, no control
  GameObject& under = ui.Box("Under", nullptr, {0.5f, 0.5f}, {20, 20}, {100, 0});  // x 360..380
  under.AddComponent<Image>();
  under.AddComponent<Button>();
  // A popup above all of it, with a small close button.
  GameObject& topCanvas = ui.world.CreateObject("TopCanvas");
  RectTransform::Of(topCanvas);
  topCanvas.AddComponent<Canvas>().order = 5;
  GameObject& popup = ui.world.CreateObject("Popup", &topCanvas.transform());
  RectTransform::Of(popup).SetAnchor({0.5f, 0.5f}, {200, 200}, {150, 0});  // x 320..520
  popup.AddComponent<Image>();
  GameObject& close = ui.world.CreateObject("Close", &popup.transform());
  RectTransform::Of(close).SetAnchor({0.5f, 0.5f}, {20, 20}, {80, 0});  // x 490..510
  close.AddComponent<Image>();
  close.AddComponent<Button>();

  auto& sys = ui.world.GetSubsystem<UiSystem>();
  // front() needs at least one hit. Back spans x 20..520, which covers every x used here.
  auto first = [&](float x) { return Names(sys.RaycastAll({x, 480})).front(); };
  // Must run before minTouchSize is set: x 42 is 3 units left of Pause's drawing.
  EXPECT_EQ(first(42), "Back") << "with no touch size only the drawing takes taps";
  sys.minTouchSize = 60;
  struct Case {
    float x;
    const char* first;
    const char* what;
  };
  // With 60 as the minimum, Pause reaches x 40..100 and Swap 85..145. At 100 Swap's middle (115)
  // is 15 away and Pause's (70) is 30, so Swap wins. At 94 Swap's middle is still nearer, 21
  // against 24, but the point is on Pause's drawing. Under would reach 340..400, yet the popup
  // from 320 covers it at 350.
  const Case cases[] = {
      {42, "Pause", "beside a small button, within the touch size"},
      {38, "Back", "beyond the touch size"},
      {100, "Swap", "where two touch areas meet, the control whose middle is nearest"},
      {94, "Pause", "on a control's drawing, that control, whatever is nearer"},
      {118, "Swap", "a marked touch control that is not a button"},
      {285, "Back", "a small picture that is no control keeps its size"},
      {350, "Popup", "a popup's panel covers the touch areas of the controls under it"},
      {478, "Close", "a popup's own small button"},
  };
  for (const Case& c : cases) EXPECT_EQ(first(c.x), c.first) << c.what << " (x " << c.x << ")";
  // Pause leads although the point is outside its drawing.
  EXPECT_EQ(Names(sys.RaycastAll({42, 480})), (std::vector<std::string>{"Pause", "Back"}))
      << "what is under the point follows";
}

TEST(UiRaycastTest, ClippedPartsAreNotHit) {
  testing::UiFixture ui;
  GameObject& view = ui.Box("Viewport", nullptr, {0.5f, 0.5f}, {200, 100});
  view.AddComponent<RectMask>();
  GameObject& item = ui.Box("Item", &view.transform(), {0.5f, 0.5f}, {100, 300});
  item.AddComponent<Image>();
  auto& sys = ui.world.GetSubsystem<UiSystem>();
  EXPECT_EQ(sys.TopmostAt({270, 480}), &item);
  // y 600 is within the item (330..630) but below or above the viewport's 430..530 band.
  EXPECT_EQ(sys.TopmostAt({270, 480 + 120}), nullptr) << "inside the item, outside the viewport";
}

TEST(UiRaycastTest, OverlayCanvasesAreAboveCameraCanvases) {
  testing::UiFixture ui;
  ui.world.CreateObject("Camera").AddComponent<Camera>();
  // The camera canvas gets the far higher order, 100 against -5, so only the render mode can put
  // Hud first.
  ui.canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
  ui.canvas->order = 100;
  ui.Box("World UI", nullptr, {0.5f, 0.5f}, {100, 100}).AddComponent<Image>();
  GameObject& overlay = ui.world.CreateObject("Overlay");
  RectTransform::Of(overlay);
  overlay.AddComponent<Canvas>().order = -5;
  GameObject& o = ui.world.CreateObject("Hud", &overlay.transform());
  RectTransform::Of(o).SetAnchor({0.5f, 0.5f}, {100, 100});
  o.AddComponent<Image>();
  EXPECT_EQ(Names(ui.world.GetSubsystem<UiSystem>().RaycastAll({270, 480})),
            (std::vector<std::string>{"Hud", "World UI"}));
}

}  // namespace
}  // namespace bg
