/*
 * Checks which objects a raycast reports under a screen point, and in what order. Each test builds
 * canvases and boxes in a fresh 540 x 960 fixture, then asks the world's UiSystem directly, with
 * no input queued and no frame run. Boxes anchored at {0.5, 0.5} are centred on (270, 480), so the
 * points are written as offsets from there.
 */
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"
#include "ui_test_support.h"

namespace bg {
namespace {

// Keeps the order of the hits, so comparing with a list checks stacking as well as membership.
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
  // Label has the same rectangle as Child, so its absence from the lists below is due to
  // raycastTarget alone.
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
  // x = 300 lies in Front (285 to 335), Child (220 to 320) and Back (70 to 470).
  EXPECT_EQ(Names(sys.RaycastAll({270 + 30, 480})), (std::vector<std::string>{"Front", "Child", "Back"}));
  EXPECT_EQ(Names(sys.RaycastAll({270 - 100, 480})), (std::vector<std::string>{"Popup", "Back"}));
  EXPECT_TRUE(sys.RaycastAll({10, 10}).empty());
  // Sibling order decides within a canvas.
  front.transform().SetSiblingIndex(0);
  EXPECT_EQ(Names(sys.RaycastAll({270 + 30, 480})), (std::vector<std::string>{"Child", "Back", "Front"}));
  // Inactive objects, and canvas groups that let the pointer through, are not listed.
  child.SetActive(false);
  // The group covers Back and what is under it; Front is a sibling, so it is still hit.
  back.AddComponent<CanvasGroup>().blocksRaycasts = false;
  EXPECT_EQ(Names(sys.RaycastAll({270 + 30, 480})), (std::vector<std::string>{"Front"}));
}

TEST(UiRaycastTest, ClippedPartsAreNotHit) {
  testing::UiFixture ui;
  GameObject& view = ui.Box("Viewport", nullptr, {0.5f, 0.5f}, {200, 100});
  view.AddComponent<RectMask>();
  // Item spans y 330 to 630 but the viewport only 430 to 530, so y = 600 is in the clipped part.
  GameObject& item = ui.Box("Item", &view.transform(), {0.5f, 0.5f}, {100, 300});
  item.AddComponent<Image>();
  auto& sys = ui.world.GetSubsystem<UiSystem>();
  EXPECT_EQ(sys.TopmostAt({270, 480}), &item);
  EXPECT_EQ(sys.TopmostAt({270, 480 + 120}), nullptr) << "inside the item, outside the viewport";
}

TEST(UiRaycastTest, OverlayCanvasesAreAboveCameraCanvases) {
  testing::UiFixture ui;
  ui.world.CreateObject("Camera").AddComponent<Camera>();
  ui.canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
  // The orders (100 against -5) favour the camera canvas, so only the render mode can put Hud
  // first.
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
