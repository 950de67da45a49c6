// Painting only the changed parts of the screen must give exactly the picture a whole redraw
// gives. Two copies of one busy scene run side by side, one painting changes only and one
// painting everything, and every frame is compared pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/art.h"
#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/particles.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bg {
namespace {

GameObject& Box(World& w, const std::string& name, Transform& parent, Vec2 anchor, Vec2 size, Vec2 pos = {}) {
  GameObject& o = w.CreateObject(name, &parent);
  RectTransform::Of(o).SetAnchor(anchor, size, pos);
  return o;
}

// A level's worth of bubbles (some turned, scaled or faded), a particle burst, a header with a
// score and a radial timer, a scrolling list behind a mask, and a popup that fades in over it all.
struct BusyScene {
  World world;
  RenderSystem& rs;
  std::vector<SpriteRenderer*> bubbles;
  ParticleSystem* sparks = nullptr;
  Text* score = nullptr;
  Image* timer = nullptr;
  RectTransform* listContent = nullptr;
  GameObject* popup = nullptr;
  CanvasGroup* popupGroup = nullptr;
  GameObject* listRow = nullptr;
  GameObject* cover = nullptr;  // an opaque panel (a plain box)
  GameObject* photo = nullptr;  // an opaque picture, its edges blended over the bubbles
  Text* coverLabel = nullptr;

  explicit BusyScene(bool partial) : rs(world.GetSubsystem<RenderSystem>()) {
    rs.SetScreenSize(540, 960);
    rs.SetDrawingEnabled(true);
    rs.SetPartialDrawing(partial);
    auto& cam = world.CreateObject("Camera").AddComponent<Camera>();
    cam.orthographicSize = 8;
    cam.backgroundColor = {0.1f, 0.3f, 0.25f, 1};
    const float ppu = 60;
    const Color colors[] = {{1, 0.36f, 0.39f, 1}, {0.4f, 0.75f, 0.96f, 1}, {0.25f, 0.85f, 0.3f, 1},
                            {0.92f, 0.6f, 0.3f, 1}};
    std::vector<Sprite> art;
    for (const Color& c : colors) art.push_back(ProceduralArt::MakeSprite(ProceduralArt::GlossyCircle(54, c), ppu));
    for (int i = 0; i < 120; ++i) {
      auto& sr = world.CreateObject("Bubble").AddComponent<SpriteRenderer>(art[static_cast<size_t>(i) % art.size()]);
      sr.transform().localPosition = {static_cast<float>(i % 10) * 0.9f - 4.05f, 7.f - static_cast<float>(i / 10) * 0.8f, 0};
      if (i % 9 == 0) sr.transform().localRotation = static_cast<float>(i) * 7.f;
      if (i % 11 == 0) sr.transform().localScale = {1.3f, 0.8f, 1};
      if (i % 7 == 0) sr.color.a = 0.55f;
      sr.order = i % 3;
      bubbles.push_back(&sr);
    }
    // Two bubbles over each other that swap which is on top.
    bubbles[71]->transform().localPosition = bubbles[70]->transform().localPosition + Vec3{0.3f, 0.1f, 0};
    GameObject& burst = world.CreateObject("Sparks");
    sparks = &burst.AddComponent<ParticleSystem>();
    sparks->sprite = ProceduralArt::MakeSprite(ProceduralArt::Star(18, {1, 0.9f, 0.3f, 1}), ppu);
    sparks->settings.rotationSpeedMin = 90;
    sparks->settings.rotationSpeedMax = 360;
    sparks->order = 6;

    GameObject& canvasObj = world.CreateObject("Canvas");
    RectTransform::Of(canvasObj);
    canvasObj.AddComponent<Canvas>();
    Transform& root = canvasObj.transform();
    Sprite panel = ProceduralArt::PanelSprite(20, {1, 0.95f, 0.85f, 1}, {0.95f, 0.8f, 0.6f, 1}, {0.5f, 0.3f, 0.1f, 1}, 3);
    GameObject& header = Box(world, "Header", root, {0.5f, 1}, {500, 90}, {0, -55});
    auto& hi = header.AddComponent<Image>(panel);
    hi.type = ImageType::Sliced;
    GameObject& scoreObj = Box(world, "Score", header.transform(), {0.5f, 0.5f}, {300, 60});
    score = &scoreObj.AddComponent<Text>("0");
    score->fontSize = 40;
    score->outlineColor = Color::Black();
    score->outlineWidth = 2;
    GameObject& timerObj = Box(world, "Timer", header.transform(), {0.9f, 0.5f}, {60, 60});
    timer = &timerObj.AddComponent<Image>(ProceduralArt::MakeSprite(ProceduralArt::Disc(60, {0.3f, 0.6f, 1, 1}), 1));
    timer->type = ImageType::Filled;
    timer->fillMethod = FillMethod::Radial360;

    GameObject& viewport = Box(world, "Viewport", root, {0.5f, 0.3f}, {300, 240});
    viewport.AddComponent<RectMask>();
    viewport.AddComponent<Image>().color = {0, 0, 0, 0.3f};
    GameObject& content = Box(world, "Content", viewport.transform(), {0.5f, 1}, {280, 12 * 50.f});
    RectTransform::Of(content).pivot = {0.5f, 1};
    listContent = &RectTransform::Of(content);
    for (int i = 0; i < 12; ++i) {
      GameObject& row = Box(world, "Row", content.transform(), {0.5f, 1}, {260, 44}, {0, -25.f - 50.f * static_cast<float>(i)});
      row.AddComponent<Image>(panel).type = ImageType::Sliced;
      GameObject& label = Box(world, "Label", row.transform(), {0.5f, 0.5f}, {240, 40});
      auto& t = label.AddComponent<Text>("Level " + std::to_string(i + 1));
      t.fontSize = 26;
      t.color = {0.3f, 0.15f, 0.05f, 1};
      if (i == 3) listRow = &row;
    }

    popup = &Box(world, "Popup", root, {0.5f, 0.5f}, {540, 960});
    popupGroup = &popup->AddComponent<CanvasGroup>();
    popup->AddComponent<Image>().color = {0, 0, 0, 0.6f};
    GameObject& body = Box(world, "Body", popup->transform(), {0.5f, 0.5f}, {420, 500});
    body.AddComponent<Image>(panel).type = ImageType::Sliced;
    GameObject& title = Box(world, "Title", body.transform(), {0.5f, 0.85f}, {380, 70});
    auto& tt = title.AddComponent<Text>("Paused");
    tt.fontSize = 48;
    tt.bold = true;
    tt.outlineColor = {0.4f, 0.2f, 0.05f, 1};
    tt.outlineWidth = 3;
    popup->SetActive(false);

    cover = &Box(world, "Cover", root, {0.5f, 0.6f}, {400, 300});
    cover->AddComponent<Image>().color = {0.2f, 0.25f, 0.5f, 1};
    photo = &Box(world, "Photo", root, {0.503f, 0.87f}, {243, 161});  // its left edge over a moving bubble
    photo->AddComponent<Image>(Sprite::FromTexture(std::make_shared<Texture>(60, 40, PackRgba(200, 120, 40, 255)), 1));
    photo->SetActive(false);
    GameObject& label = Box(world, "Label", cover->transform(), {0.5f, 0.85f}, {360, 50});
    coverLabel = &label.AddComponent<Text>("");
    coverLabel->fontSize = 30;
    cover->SetActive(false);
  }

  // What happens on a frame: the same in both copies.
  void Step(int frame) {
    for (size_t i = 0; i < bubbles.size(); i += 13) {
      Vec3& p = bubbles[i]->transform().localPosition;
      p.x += 0.037f * static_cast<float>((frame % 7) - 3);
      p.y -= 0.011f * static_cast<float>(frame % 5);
    }
    bubbles[5]->transform().localRotation += 3.3f;
    bubbles[27]->transform().localScale = {1 + 0.02f * static_cast<float>(frame % 9), 1, 1};
    bubbles[40]->color.a = 0.5f + 0.5f * static_cast<float>(frame % 4) / 4.f;
    bubbles[64]->gameObject().SetActive(frame % 6 < 3);
    if (frame % 10 == 4) std::swap(bubbles[70]->order, bubbles[71]->order);
    if (frame % 12 == 1) {
      sparks->transform().localPosition = {static_cast<float>(frame % 5) - 2.f, static_cast<float>(frame % 3), 0};
      sparks->Emit(10);
    }
    if (frame % 3 == 0) score->text = std::to_string(frame * 37);
    timer->fillAmount = static_cast<float>(frame % 30) / 30.f;
    listContent->anchoredPosition.y = 7.3f * static_cast<float>(frame % 40);  // scrolling
    if (frame == 25) listRow->transform().SetSiblingIndex(0);
    if (frame == 30) popup->SetActive(true);
    if (frame >= 30 && frame < 45) popupGroup->alpha = static_cast<float>(frame - 29) / 15.f;
    if (frame == 45) popup->transform().localScale = {0.9f, 0.9f, 1};
    if (frame == 50) popup->SetActive(false);
    // An opaque panel over the moving bubbles, with a line of text on it that changes.
    if (frame == 55) cover->SetActive(true);
    if (frame == 55) photo->SetActive(true);
    if (frame >= 55) coverLabel->text = "Frame " + std::to_string(frame);
    if (frame == 68) cover->SetActive(false);
    if (frame == 70) photo->SetActive(false);
  }
};

TEST(PartialPaintTest, ChangedPartsPaintTheSamePixelsAsTheWholeScreen) {
  if (!Fonts::Regular()) GTEST_SKIP() << "no font installed (fonts-quicksand)";
  BusyScene partial(true), whole(false);
  int partialFrames = 0, stillFrames = 0;
  for (int frame = 0; frame < 75; ++frame) {
    partial.Step(frame);
    whole.Step(frame);
    partial.world.Frame(1 / 60.0);
    whole.world.Frame(1 / 60.0);
    if (!partial.rs.frameChanged()) {
      ++stillFrames;
      continue;
    }
    if (!partial.rs.lastDrawWasFull()) ++partialFrames;
    const Texture& a = partial.rs.framebuffer();
    const Texture& b = whole.rs.framebuffer();
    ASSERT_EQ(a.width(), b.width());
    for (int y = 0; y < a.height(); ++y) {
      if (std::memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.width()) * 4) == 0) continue;
      int x = 0;
      while (a.At(x, y) == b.At(x, y)) ++x;
      FAIL() << "frame " << frame << ": pixel (" << x << ", " << y << ") is " << std::hex << a.At(x, y)
             << " painted in parts, " << b.At(x, y) << " painted whole";
    }
  }
  EXPECT_GT(partialFrames, 40) << "most frames change a small part of the screen";
  EXPECT_EQ(stillFrames, 0);
}

TEST(PartialPaintTest, OnlyTheRectanglesUnderAChangePaint) {
  BusyScene scene(true);
  scene.world.Frame(1 / 60.0);
  EXPECT_TRUE(scene.rs.lastDrawWasFull());
  scene.world.Frame(1 / 60.0);
  EXPECT_FALSE(scene.rs.frameChanged());
  EXPECT_TRUE(scene.rs.damage().empty());

  // One bubble moves: the rectangle holds where it was and where it is, and little else.
  SpriteRenderer& b = *scene.bubbles[44];
  Rect before = b.bounds();
  b.transform().localPosition.x += 0.5f;
  scene.world.Frame(1 / 60.0);
  ASSERT_TRUE(scene.rs.frameChanged());
  EXPECT_FALSE(scene.rs.lastDrawWasFull());
  ASSERT_EQ(scene.rs.damage().size(), 1u);
  IntRect d = scene.rs.damage()[0];
  Camera& cam = *Camera::main(scene.world);
  Vec3 lo = cam.WorldToScreenPoint({before.x, before.y + before.height, 0});
  EXPECT_LE(d.x, static_cast<int>(lo.x));
  EXPECT_LE(d.y, 960 - static_cast<int>(lo.y));
  EXPECT_LT(d.Area(), 100 * 70);

  // Far apart changes stay apart; the popup over everything paints the whole screen.
  scene.bubbles[44]->color.a = 0.5f;
  scene.bubbles[118]->color.a = 0.5f;
  scene.world.Frame(1 / 60.0);
  EXPECT_EQ(scene.rs.damage().size(), 2u);
  scene.popup->SetActive(true);
  scene.world.Frame(1 / 60.0);
  EXPECT_TRUE(scene.rs.lastDrawWasFull());
  // A change off screen paints nothing.
  scene.popup->SetActive(false);
  scene.world.Frame(1 / 60.0);
  scene.bubbles[1]->transform().localPosition = {40, 40, 0};
  scene.world.Frame(1 / 60.0);
  scene.bubbles[1]->transform().localPosition = {41, 40, 0};
  scene.world.Frame(1 / 60.0);
  EXPECT_FALSE(scene.rs.frameChanged());

  // Under an opaque panel a change paints nothing; one that shows beside it paints.
  scene.cover->SetActive(true);
  scene.world.Frame(1 / 60.0);
  SpriteRenderer& under = *scene.bubbles[74];  // in the middle of the panel
  under.transform().localRotation += 30;
  under.color.a = 0.8f;
  scene.world.Frame(1 / 60.0);
  EXPECT_FALSE(scene.rs.frameChanged());
  under.transform().localPosition.y += 3;  // out above the panel
  scene.world.Frame(1 / 60.0);
  EXPECT_TRUE(scene.rs.frameChanged());

  // An opaque picture's soft edge shows what is under it: a bubble just inside its left edge
  // (the picture spans 150 to 393 pixels across) is painted when it changes.
  scene.photo->SetActive(true);
  SpriteRenderer& edge = *scene.bubbles[60];
  edge.transform().localPosition = {(179 - 270) / 60.f, (480 - 124) / 60.f, 0};  // 152 to 206 across
  scene.world.Frame(1 / 60.0);
  edge.color.a = 0.7f;
  scene.world.Frame(1 / 60.0);
  EXPECT_TRUE(scene.rs.frameChanged());
  edge.transform().localPosition.x += 1;  // 212 to 266: under the picture's middle
  scene.world.Frame(1 / 60.0);
  edge.color.a = 0.9f;
  scene.world.Frame(1 / 60.0);
  EXPECT_FALSE(scene.rs.frameChanged());
}

}  // namespace
}  // namespace bg

namespace bg {
namespace {

TEST(PartialPaintTest, ManySmallPartsMovingFarApartPaintLittle) {
  // Forty small bubbles spread over the whole screen, all moving a pixel at once (the home's
  // drifting bubbles): their rectangles are merged by the area they add, never into one
  // rectangle around them all.
  World world;
  RenderSystem& rs = world.GetSubsystem<RenderSystem>();
  rs.SetScreenSize(540, 960);
  rs.SetDrawingEnabled(true);
  world.CreateObject("Camera").AddComponent<Camera>().orthographicSize = 8;  // 60 pixels a unit
  const Sprite bubble = ProceduralArt::MakeSprite(ProceduralArt::GlossyCircle(20, {0.4f, 0.75f, 0.96f, 1}), 60);
  std::vector<SpriteRenderer*> bubbles;
  for (int i = 0; i < 40; ++i) {
    auto& sr = world.CreateObject("Bubble").AddComponent<SpriteRenderer>(bubble);
    sr.transform().localPosition = {(static_cast<float>(i % 5) * 110 - 220) / 60, (static_cast<float>(i / 5) * 115 - 400) / 60, 0};
    bubbles.push_back(&sr);
  }
  world.Frame(1 / 60.0);
  world.Frame(1 / 60.0);
  ASSERT_FALSE(rs.frameChanged());
  for (SpriteRenderer* b : bubbles) b->transform().localPosition.y += 1.f / 60;
  world.Frame(1 / 60.0);
  ASSERT_TRUE(rs.frameChanged());
  EXPECT_FALSE(rs.lastDrawWasFull());
  int area = 0;
  for (const IntRect& r : rs.damage()) area += r.Area();
  EXPECT_LT(area, 540 * 960 / 5) << "a fifth of the screen at most, not all of it";
}

}  // namespace
}  // namespace bg
