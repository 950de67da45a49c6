/*
 * Checks how an orthographic camera relates pixels to world units, which camera counts as the main
 * one, and what happens to the view when the screen changes shape. The screen size lives in the
 * world's render system, so cameras in one world share it.
 */
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"

namespace bg {
namespace {

struct CameraCase {
  int width, height;
  float size;
  Vec3 position;
  Vec3 screen;
  Vec3 world;
};

TEST(CameraTest, ScreenAndWorldPointsMapBothWays) {
  // The size is half the height in world units; half the width follows from the screen's shape, as
  // in 5 * 540 / 960 = 2.8125. Depth passes through unchanged, whatever the camera's own z is.
  const CameraCase cases[] = {
      {540, 960, 5, {0, 0, -10}, {270, 480, 0}, {0, 0, 0}},             // centre
      {540, 960, 5, {0, 0, -10}, {0, 0, 0}, {-2.8125f, -5, 0}},         // bottom left
      {540, 960, 5, {0, 0, -10}, {540, 960, 0}, {2.8125f, 5, 0}},       // top right
      {540, 960, 8, {1, -2, 0}, {270, 480, 3}, {1, -2, 3}},             // moved camera keeps z
      {1080, 1920, 5, {0, 0, 0}, {1080, 0, 0}, {2.8125f, -5, 0}},       // same view at double resolution
      {960, 540, 4, {0, 0, 0}, {960, 270, 0}, {4 * 960.f / 540, 0, 0}}, // landscape
  };
  for (const auto& c : cases) {
    World world;
    world.GetSubsystem<RenderSystem>().SetScreenSize(c.width, c.height);
    auto& cam = world.CreateObject("Camera").AddComponent<Camera>();
    cam.orthographicSize = c.size;
    cam.transform().localPosition = c.position;
    Vec3 w = cam.ScreenToWorldPoint(c.screen);
    EXPECT_NEAR(w.x, c.world.x, 1e-4f) << c.width << "x" << c.height;
    EXPECT_NEAR(w.y, c.world.y, 1e-4f);
    EXPECT_EQ(w.z, c.world.z);
    Vec3 s = cam.WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
  }
}

TEST(CameraTest, MainCameraIsTheFirstEnabledOne) {
  World world;
  EXPECT_EQ(Camera::main(world), nullptr);
  auto& a = world.CreateObject("A").AddComponent<Camera>();
  auto& b = world.CreateObject("B").AddComponent<Camera>();
  EXPECT_EQ(Camera::main(world), &a);
  a.SetEnabled(false);
  EXPECT_EQ(Camera::main(world), &b);
  // Nothing sets a screen size or camera size here, so these numbers rest on the defaults: 960
  // pixels over 10 units give 96 pixels a unit.
  Rect r = b.WorldRect();
  EXPECT_NEAR(r.height, 10, 1e-5f);
  EXPECT_NEAR(r.width, 10 * 540.f / 960.f, 1e-5f);
  EXPECT_NEAR(b.pixelsPerUnit(), 96, 1e-4f);
}

TEST(CameraTest, AScreenOfAnotherShapeKeepsTheWidthTheCameraShows) {
  World world;
  auto& rs = world.GetSubsystem<RenderSystem>();
  rs.SetScreenSize(540, 960);
  auto& fits = world.CreateObject("Field").AddComponent<Camera>();
  fits.orthographicSize = 8;
  auto& fixed = world.CreateObject("Fixed").AddComponent<Camera>();
  fixed.orthographicSize = 8;
  fixed.keepsWidth = false;
  // Read before the screen changes: 16 * 540 / 960 = 9 units. At 390x844 the camera must still
  // show 9 across, so its height grows to about 19.5, while the fixed camera keeps its size of 8.
  const float width = fits.WorldRect().width;
  for (Vec2 size : {Vec2{390, 844}, Vec2{768, 1024}, Vec2{1080, 2520}, Vec2{338, 600}}) {
    rs.SetScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
    EXPECT_NEAR(fits.WorldRect().width, width, 1e-3f) << size.x << "x" << size.y;
    EXPECT_NEAR(fits.WorldRect().height, width * size.y / size.x, 1e-3f);
    EXPECT_EQ(fixed.orthographicSize, 8);
  }
}

}  // namespace
}  // namespace bg
