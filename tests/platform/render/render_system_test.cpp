/*
 * Runs whole world frames and reads the framebuffer back to check draw order, when the picture is
 * drawn again, and how a particle burst ends. Tests change components directly between calls to
 * Frame, and the result is visible only after the next frame. The render system belongs to the
 * fixture's world, so each test starts with its own screen and camera.
 */
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/render/art.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"

namespace bg {
namespace {

// A 100 x 100 screen showing 10 x 10 world units: 10 pixels a unit.
class RenderSystemTest : public ::testing::Test {
 protected:
  RenderSystemTest() : rs(world.GetSubsystem<RenderSystem>()) {
    rs.SetScreenSize(100, 100);
    rs.SetDrawingEnabled(true);
    auto& cam = world.CreateObject("Camera").AddComponent<Camera>();
    cam.orthographicSize = 5;
    cam.backgroundColor = Color::Black();
  }
  SpriteRenderer& Square(Color c, int order, Vec3 at) {
    auto tex = std::make_shared<Texture>(20, 20, PackRgba(255, 255, 255, 255));
    // Twenty texture pixels at 10 a unit make a square 2 units wide, which covers 20 screen
    // pixels.
    auto& sr = world.CreateObject("Square").AddComponent<SpriteRenderer>(Sprite::FromTexture(tex, 10));
    sr.color = c;
    sr.order = order;
    sr.transform().localPosition = at;
    return sr;
  }
  uint32_t Pixel(int x, int y) { return rs.framebuffer().At(x, y); }
  // Must stay declared before rs, which is initialised from it.
  World world;
  RenderSystem& rs;
};

TEST_F(RenderSystemTest, HigherSortingOrderDrawsOnTopWhateverTheCreationOrder) {
  Square({0, 0, 1, 1}, 5, {0, 0, 0});
  Square({1, 0, 0, 1}, 2, {0, 0, 0});
  auto& green = Square({0, 1, 0, 1}, 5, {1, 0, 0});  // same order: later enabled is on top
  world.Frame(1 / 60.0);
  // Blue and red cover columns 40 to 60 and green 50 to 70, so column 48 shows blue over red and
  // column 55 has all three.
  EXPECT_EQ(Pixel(48, 50), PackRgba(0, 0, 255, 255));
  EXPECT_EQ(Pixel(55, 50), PackRgba(0, 255, 0, 255));
  EXPECT_EQ(Pixel(5, 5), PackRgba(0, 0, 0, 255));
  green.order = 1;
  world.Frame(1 / 60.0);
  EXPECT_EQ(Pixel(55, 50), PackRgba(0, 0, 255, 255));
  // World y is up, pixel rows go down.
  green.transform().localPosition = {0, 4, 0};
  green.order = 9;
  world.Frame(1 / 60.0);
  // Centred at y = 4, the square spans 3 to 5 in the world, which is rows 0 to 20. Its bounds
  // start at the lower edge, 3.
  EXPECT_EQ(Pixel(50, 5), PackRgba(0, 255, 0, 255));
  EXPECT_NEAR(green.bounds().y, 3, 1e-4f);
  EXPECT_NEAR(green.bounds().width, 2, 1e-4f);
}

TEST_F(RenderSystemTest, AStillScreenIsNotDrawnAgain) {
  auto& sq = Square(Color::White(), 0, {0, 0, 0});
  world.Frame(1 / 60.0);
  EXPECT_TRUE(rs.frameChanged());
  world.Frame(1 / 60.0);
  world.Frame(1 / 60.0);
  EXPECT_FALSE(rs.frameChanged());
  EXPECT_EQ(rs.stillFrames(), 2);
  // A plain field write with no call to the render system must still be noticed.
  sq.color.a = 0.5f;
  world.Frame(1 / 60.0);
  EXPECT_TRUE(rs.frameChanged());
  sq.gameObject().SetActive(false);
  world.Frame(1 / 60.0);
  EXPECT_TRUE(rs.frameChanged()) << "a sprite going away changes the picture";
  EXPECT_EQ(Pixel(50, 50), PackRgba(0, 0, 0, 255));
  // Setting the size it already has must not force a redraw.
  rs.SetScreenSize(100, 100);
  world.Frame(1 / 60.0);
  EXPECT_FALSE(rs.frameChanged());
  rs.Invalidate();
  world.Frame(1 / 60.0);
  EXPECT_TRUE(rs.frameChanged());
}

TEST_F(RenderSystemTest, ParticleBurstLivesOutItsLifetime) {
  GameObject& o = world.CreateObject("Pop");
  auto& ps = o.AddComponent<ParticleSystem>();
  ps.sprite = ProceduralArt::MakeSprite(ProceduralArt::Disc(8, Color::White()), 10);
  ps.settings.lifetimeMin = ps.settings.lifetimeMax = 0.5f;
  ps.settings.burstCount = 12;
  ps.destroyWhenDone = true;
  ps.Play();
  EXPECT_EQ(ps.particleCount(), 12);
  world.Frame(0.1);
  EXPECT_TRUE(rs.frameChanged());
  EXPECT_EQ(ps.particleCount(), 12);
  // Together with the first frame this makes 0.7 seconds, past the 0.5 second lifetime. The object
  // may be destroyed on the way, so the check looks it up by name instead of using ps or o.
  for (int i = 0; i < 6; ++i) world.Frame(0.1);
  EXPECT_EQ(world.Find("Pop"), nullptr) << "the object goes with its last particle";
}

}  // namespace
}  // namespace bg
