/*
 * Builds a scene where waves of bubbles fall, collide and come to rest, with a small UI on top.
 * BuildDemo creates the camera, controller, canvas and widgets, and hands the controller
 * references to what it must update later. A press of the button runs OnPressed, which saves the
 * count, animates the label and title and calls DropWave; FixedUpdate then moves the bubbles until
 * all are asleep. The pictures live in one DemoArt, made before the widgets that copy its sprites,
 * and LateUpdate remakes and redistributes them when the screen generation changes.
 */
#include "app/demo_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/backend/automation/automation.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/animation.h"
#include "platform/render/art.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/storage/preferences.h"
#include "platform/tween/tweens.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"

namespace bg {

namespace {

// The view is 16 units tall, so a screen 960 pixels high gives 60 pixels per unit in
// DemoArt::Make.
constexpr float kCameraSize = 8;      // world units above and below the centre
constexpr float kBubbleRadius = 0.45f;
constexpr float kFloor = -2.55f;      // just above the hint over the bottom panel
constexpr float kWall = 4.5f;
constexpr int kWaveSize = 22;

// Indexed by DemoBubble::color, as is DemoArt::bubbles, which is filled from it in the same order.
// kColorCount must equal the number of entries, or a random colour could index past both.
const Color kBubbleColors[] = {
    Color::FromRgba(0xFF5B63ff), Color::FromRgba(0x67C0F5ff), {0.25f, 0.85f, 0.3f, 1},
    Color::FromRgba(0xEA974Cff), Color::FromRgba(0xA740CEff), {1, 0.92f, 0.05f, 1},
    Color::FromRgba(0xE98A92ff)};
constexpr int kColorCount = 7;

std::string PressText(int n) {
  if (n == 0) return "Not pressed yet";
  if (n == 1) return "Pressed <b>once</b>";
  return "Pressed <b>" + std::to_string(n) + "</b> times";
}

// Pictures made for the current screen size; made again when the window changes size.
struct DemoArt {
  // The screen generation the pictures were made for; RefreshArt remakes them when the render
  // system reports another.
  int generation = -1;
  float ppu = 60;  // pixels per world unit
  float uiScale = 1;
  TexturePtr background;
  std::vector<Sprite> bubbles;
  Sprite spark, panel, button, star, coin, heart, note, track, knob, barBack, barFill;

  // Draws the pictures at the pixel size they will have on screen. World sprites are given ppu as
  // their pixels per unit and UI sprites the canvas scale, so a resize changes their sharpness but
  // not their size in units.
  void Make(int width, int height, float canvasScale) {
    ppu = static_cast<float>(height) / (2 * kCameraSize);
    uiScale = canvasScale;
    // A deep green to teal sky with a few soft lights.
    auto bg = std::make_shared<Texture>(width, height);
    for (int y = 0; y < height; ++y) {
      float t = static_cast<float>(y) / static_cast<float>(height);
      Color c = Color::Lerp({0.16f, 0.55f, 0.55f, 1}, {0.05f, 0.22f, 0.2f, 1}, t);
      for (int x = 0; x < width; ++x) {
        float dx = (static_cast<float>(x) / static_cast<float>(width) - 0.3f), dy = t - 0.12f;
        // A light centred 30 % across and 12 % along y that fades with the squared distance: it
        // adds 0.18 at its centre and about 0.05 at a distance of 0.5.
        float glow = std::exp(-(dx * dx + dy * dy) * 5.f) * 0.18f;
        bg->Set(x, y, PremultipliedPixel({Clamp01(c.r + glow), Clamp01(c.g + glow), Clamp01(c.b + glow * 0.8f), 1}));
      }
    }
    background = bg;
    // At 60 pixels per unit this is 54 pixels. The minimum of 4 keeps a tiny window from asking
    // for an empty picture.
    int d = std::max(4, static_cast<int>(std::lround(2 * kBubbleRadius * ppu)));
    // Without this a second Make would append, and the colour indices would go on finding the
    // sprites of the old size.
    bubbles.clear();
    for (const Color& c : kBubbleColors) bubbles.push_back(ProceduralArt::MakeSprite(ProceduralArt::GlossyCircle(d, c), ppu));
    spark = ProceduralArt::MakeSprite(ProceduralArt::Disc(std::max(4, d / 3), Color::White(), 0.6f), ppu);
    float s = canvasScale;
    panel = ProceduralArt::PanelSprite(28 * s, {1, 0.97f, 0.88f, 1}, {0.96f, 0.86f, 0.66f, 1}, {0.55f, 0.36f, 0.18f, 1}, 4 * s, s);
    button = ProceduralArt::PanelSprite(30 * s, {1, 0.72f, 0.25f, 1}, {0.93f, 0.42f, 0.08f, 1}, {0.6f, 0.25f, 0.05f, 1}, 4 * s, s);
    auto icon = [&](IconKind k, float size) {
      return ProceduralArt::MakeSprite(ProceduralArt::Icon(k, std::max(4, static_cast<int>(std::lround(size * s)))), s);
    };
    star = icon(IconKind::Star, 64);
    coin = icon(IconKind::Coin, 44);
    heart = icon(IconKind::Heart, 44);
    note = icon(IconKind::MusicNote, 40);
    track = ProceduralArt::MakeSprite(ProceduralArt::Capsule(std::lround(84 * s), std::lround(40 * s), {0.3f, 0.7f, 0.4f, 1}), s);
    knob = ProceduralArt::MakeSprite(ProceduralArt::GlossyCircle(std::lround(36 * s), {0.97f, 0.97f, 0.95f, 1}), s);
    barBack = ProceduralArt::PanelSprite(10 * s, {0.8f, 0.72f, 0.6f, 1}, {0.88f, 0.8f, 0.68f, 1}, {0.55f, 0.45f, 0.32f, 1}, 2 * s, s);
    barFill = ProceduralArt::MakeSprite(ProceduralArt::Capsule(std::lround(360 * s), std::lround(20 * s), {0.35f, 0.8f, 0.25f, 1}), s);
  }
};

// The state of one bubble; the controller does all the moving. A sleeping bubble is skipped by
// gravity and the floor and wall checks, but others still collide with it and can rest on it.
class DemoBubble : public Component {
 public:
  Vec2 velocity;
  int color = 0;
  bool asleep = false;
  // Consecutive fixed steps spent slow and supported; one step without either sets it back to
  // zero.
  int restSteps = 0;
};

// Runs the demo: bubble motion, waves, the button and the pictures.
class DemoController : public Component {
 public:
  Ref<Text> countLabel;
  Ref<Image> progress;
  Ref<Animator> titleAnimator;
  Ref<Slider> musicSlider;
  // Each UI image with the DemoArt member it shows, so RefreshArt can give it the new sprite
  // through the member pointer. An image left out would keep its old picture after a resize.
  std::vector<std::pair<Ref<Image>, Sprite DemoArt::*>> images;
  std::vector<Ref<SpriteRenderer>> backgrounds;
  int presses = 0;
  int wave = 0;
  // Limits the settled message to one per wave; DropWave clears it.
  bool settledLogged = false;
  DemoArt art;

  void Awake() override {
    presses = Preferences::GetInt(kDemoPressesKey, 0);
    // Captures nothing and finds the controller on each query, so a query without a live
    // controller adds no "demo" entry.
    Automation::AddProvider("demo", [](World& w, nlohmann::json& s) {
      auto* c = w.FindComponent<DemoController>();
      if (!c) return;
      int awake = 0, total = 0;
      for (auto& b : c->Bubbles()) {
        ++total;
        if (!b->asleep) ++awake;
      }
      s["demo"] = {{"presses", c->presses}, {"wave", c->wave}, {"bubbles", total}, {"moving", awake},
                   {"musicMuted", Audio::musicMuted()}};
    });
  }

  void OnDestroy() override { Automation::RemoveProvider("demo"); }

  // Returns a separate list, so callers can create or destroy children of the field while they
  // walk it. Objects already marked for destruction are left out, which keeps a popped wave from
  // being counted or moved along with the new one; the burst objects are left out because they
  // carry no DemoBubble.
  std::vector<DemoBubble*> Bubbles() const {
    std::vector<DemoBubble*> out;
    for (GameObject* child : field->children()) {
      if (auto* b = child->GetComponent<DemoBubble>(); b && !child->IsBeingDestroyed()) out.push_back(b);
    }
    return out;
  }

  GameObject* field = nullptr;

  // Runs every frame but returns at once while the screen generation is unchanged. After a change
  // it remakes the pictures, then replaces the sprite in the backgrounds, live bubbles and
  // registered images, which hold copies of the old ones.
  void RefreshArt() {
    auto& rs = world().GetSubsystem<RenderSystem>();
    if (art.generation == rs.screenGeneration()) return;
    Canvas* canvas = world().FindComponent<Canvas>();
    art.Make(rs.screenWidth(), rs.screenHeight(), canvas ? canvas->scaleFactor() : 1.f);
    art.generation = rs.screenGeneration();
    for (auto& r : backgrounds) {
      if (r) r->sprite = ProceduralArt::MakeSprite(art.background, art.ppu);
    }
    for (auto* b : Bubbles()) {
      if (auto* sr = b->gameObject().GetComponent<SpriteRenderer>()) sr->sprite = art.bubbles[static_cast<size_t>(b->color)];
    }
    for (auto& [img, member] : images) {
      if (img) img->sprite = art.*member;
    }
  }

  // Pops the bubbles still in the field, then fills it with a new wave. The field pointer and the
  // art must be set first, which BuildDemo does.
  void DropWave() {
    ++wave;
    for (DemoBubble* b : Bubbles()) {
      Vec3 p = b->transform().position();
      Burst(p.xy(), kBubbleColors[b->color]);
      world().Destroy(b->gameObject());
    }
    Random& rnd = world().random;
    for (int i = 0; i < kWaveSize; ++i) {
      GameObject& o = world().CreateObject("Bubble", &field->transform());
      auto& b = o.AddComponent<DemoBubble>();
      b.color = rnd.Range(0, kColorCount);
      // Bubble i starts between 9 + 0.55i and 0.4 above that, so the last of 22 starts near 20.6
      // to 21. The view ends at 8, so the wave begins out of sight and arrives as a stream.
      // Neighbours can overlap at first; the collision pass pushes them apart.
      o.transform().localPosition = {rnd.Range(-kWall + kBubbleRadius, kWall - kBubbleRadius),
                                     9.f + static_cast<float>(i) * 0.55f + rnd.Range(0.f, 0.4f), 0};
      b.velocity = {rnd.Range(-2.f, 2.f), rnd.Range(-3.f, 0.f)};
      auto& sr = o.AddComponent<SpriteRenderer>(art.bubbles[static_cast<size_t>(b.color)]);
      sr.order = 10;
    }
    settledLogged = false;
    Log::Info("demo: wave " + std::to_string(wave) + " of " + std::to_string(kWaveSize) + " bubbles dropped");
  }

  // The burst is its own object under the field, because the bubble it stands in for is destroyed
  // in the same call. It removes itself when its particles are done.
  void Burst(Vec2 at, Color color) {
    GameObject& o = world().CreateObject("Pop", &field->transform());
    o.transform().localPosition = at;
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.sprite = art.spark;
    ps.order = 20;
    ps.destroyWhenDone = true;
    ps.settings.startColor = color;
    ps.settings.startColorAlt = Color::White();
    ps.settings.speedMin = 2;
    ps.settings.speedMax = 5;
    ps.settings.sizeMin = 0.12f;
    ps.settings.sizeMax = 0.28f;
    ps.settings.burstCount = 10;
    ps.Play();
  }

  void OnPressed() {
    ++presses;
    // Saved on each press rather than at exit; a failed save is only logged and the count in
    // memory carries on.
    if (!Preferences::SetInt(kDemoPressesKey, presses)) Log::Warning("demo: the press count could not be saved");
    Log::Info("demo: button pressed " + std::to_string(presses) + (presses == 1 ? " time" : " times"));
    Audio::PlayEffect("pop");
    if (countLabel) {
      countLabel->text = PressText(presses);
      GameObject& label = countLabel->gameObject();
      // A second press within the 0.37 s of the sequence would leave two sequences fighting over
      // the scale, so the old one is stopped and the label put back to full size first.
      Tweens::Kill(label);
      label.transform().localScale = Vec3::One();
      auto seq = Tweens::Of(world()).NewSequence(label);
      seq.Append(Tweens::Of(world()).Scale(label, 1.25f, 0.12f).SetEase(Ease::OutQuad));
      seq.Append(Tweens::Of(world()).Scale(label, 1.f, 0.25f).SetEase(Ease::OutBack));
    }
    if (titleAnimator) titleAnimator->SetTrigger("Bump");
    DropWave();
  }

  // The first wave waits for Start because BuildDemo sets the field and the art only after adding
  // this component.
  void Start() override {
    DropWave();
    if (countLabel) countLabel->text = PressText(presses);
  }

  void LateUpdate() override {
    RefreshArt();
    // Fills by a tenth per press and empties on each tenth: 13 presses show 0.3, 20 show 0.
    if (progress) progress->fillAmount = static_cast<float>(presses % 10) / 10.f;
  }

  // One physics step in three passes. Awake bubbles first take gravity and move; then each pair is
  // checked once, pushed apart and given an impulse; last, the floor and walls clamp positions and
  // the rest test decides who falls asleep. The clamp comes after the pair pass so that a push
  // cannot leave an awake bubble below the floor or beyond a wall.
  void FixedUpdate() override {
    float dt = world().time.deltaTime;
    std::vector<DemoBubble*> bubbles = Bubbles();
    const Vec2 gravity{0, -20};
    for (DemoBubble* b : bubbles) {
      if (b->asleep) continue;
      // Velocity is updated before position, so the move already uses this step's gravity.
      b->velocity += gravity * dt;
      b->transform().localPosition += Vec3(b->velocity * dt);
    }
    const float d = 2 * kBubbleRadius;
    for (size_t i = 0; i < bubbles.size(); ++i) {
      for (size_t j = i + 1; j < bubbles.size(); ++j) {
        DemoBubble* a = bubbles[i];
        DemoBubble* b = bubbles[j];
        if (a->asleep && b->asleep) continue;
        Vec2 pa = a->transform().localPosition.xy(), pb = b->transform().localPosition.xy();
        Vec2 delta = pb - pa;
        float dist2 = delta.SqrLength();
        // Bubbles that only touch need nothing, and centres that coincide give no direction to
        // push along; dividing by that distance would spoil both positions.
        if (dist2 >= d * d || dist2 < 1e-8f) continue;
        float dist = std::sqrt(dist2);
        Vec2 n = delta / dist;
        float overlap = d - dist;
        // A fast hit wakes a bubble at rest; a gentle one treats it as ground.
        float closing = Vec2::Dot(a->velocity - b->velocity, n);
        if (closing > 4) { a->asleep = b->asleep = false; }
        // The share of the push each bubble takes: half each when both are awake, all of it for
        // the awake one when the other sleeps. A sleeper thus acts as fixed ground.
        float wa = a->asleep ? 0.f : b->asleep ? 1.f : 0.5f;
        float wb = 1 - wa;
        if (a->asleep && b->asleep) continue;
        a->transform().localPosition -= Vec3(n * (overlap * wa));
        b->transform().localPosition += Vec3(n * (overlap * wb));
        // A pair already moving apart gets no impulse, or it would be sped up again on each step
        // it still overlaps. Two awake bubbles closing at 10 get an impulse of 14.5, 7.25 each,
        // and part at 4.5.
        if (closing > 0) {
          float impulse = closing * 1.45f;  // restitution 0.45
          a->velocity -= n * (impulse * wa);
          b->velocity += n * (impulse * wb);
        }
      }
    }
    int moving = 0;
    for (DemoBubble* b : bubbles) {
      if (b->asleep) continue;
      Vec3& p = b->transform().localPosition;
      bool supported = false;
      if (p.y < kFloor + kBubbleRadius) {
        p.y = kFloor + kBubbleRadius;
        // Slow contacts are silent, so a bubble coming to rest does not rattle. The second
        // argument grows with the fall speed: 0.5 at 6 units per second, 1 from 12 up.
        if (b->velocity.y < -1.5f) Audio::PlayEffect("bounce", std::min(1.f, -b->velocity.y / 12), p.x / kWall);
        if (b->velocity.y < 0) b->velocity.y = -b->velocity.y * 0.5f;
        b->velocity.x *= 0.92f;
        supported = true;
      }
      // Taking the absolute value first makes the bubble leave the wall inward even if its
      // velocity already pointed that way.
      if (p.x < -kWall + kBubbleRadius) { p.x = -kWall + kBubbleRadius; b->velocity.x = std::fabs(b->velocity.x) * 0.6f; }
      if (p.x > kWall - kBubbleRadius) { p.x = kWall - kBubbleRadius; b->velocity.x = -std::fabs(b->velocity.x) * 0.6f; }
      // Only sleeping bubbles that are clearly lower count as support, so rest spreads upward from
      // the floor. The extra 0.02 is needed because the pair pass leaves touching centres just
      // about one diameter apart.
      for (DemoBubble* o : bubbles) {
        if (o == b || !o->asleep) continue;
        Vec2 rel = p.xy() - o->transform().localPosition.xy();
        if (rel.y > 0.2f && rel.SqrLength() < (d + 0.02f) * (d + 0.02f)) supported = true;
      }
      b->velocity *= 0.998f;
      if (supported && b->velocity.Length() < 0.6f) {
        // Sleep comes on the 13th slow, supported step in a row, so a bubble that is slow only at
        // the turn of a bounce stays awake.
        if (++b->restSteps > 12) {
          b->asleep = true;
          b->velocity = {};
        }
      } else {
        b->restSteps = 0;
      }
      if (!b->asleep) ++moving;
    }
    if (moving == 0 && !bubbles.empty() && !settledLogged) {
      settledLogged = true;
      Log::Info("demo: wave " + std::to_string(wave) + " settled");
    }
  }
};

std::shared_ptr<AnimatorController> TitleAnimation() {
  // The title rests between bumps, so that a settled screen is really still.
  auto idle = std::make_shared<AnimationClip>();
  idle->name = "Idle";
  idle->length = 0.01f;
  idle->tracks.push_back({"", AnimatedProperty::Scale, AnimationCurve::Constant(0, 0.01f, 1), {}});
  auto bump = std::make_shared<AnimationClip>();
  bump->name = "Bump";
  bump->length = 0.4f;
  // Grows to 1.18 in 0.12 s and is back at 1 by 0.4 s, the scale Idle holds, so the return to Idle
  // does not jump.
  bump->tracks.push_back({"", AnimatedProperty::Scale,
                          AnimationCurve({{0, 1, 0, 0}, {0.12f, 1.18f, 0, 0}, {0.4f, 1, 0, 0}}), {}});
  auto ctrl = std::make_shared<AnimatorController>();
  ctrl->AddState("Idle", idle);
  ctrl->AddState("Bump", bump, "Idle");
  ctrl->AddTransition("", "Bump", "Bump");
  return ctrl;
}

GameObject& UiObject(World& w, const std::string& name, Transform& parent, Vec2 anchor, Vec2 size, Vec2 pos = {}) {
  GameObject& o = w.CreateObject(name, &parent);
  RectTransform::Of(o).SetAnchor(anchor, size, pos);
  return o;
}

Text& Label(World& w, const std::string& name, Transform& parent, Vec2 anchor, Vec2 size, Vec2 pos, const std::string& text,
            float fontSize, Color color) {
  GameObject& o = UiObject(w, name, parent, anchor, size, pos);
  auto& t = o.AddComponent<Text>(text);
  t.fontSize = fontSize;
  t.color = color;
  // Labels lie over buttons and must not take their taps.
  t.raycastTarget = false;
  return t;
}

// Creates the scene in dependency order: the controller comes first because the widgets register
// with it, and the canvas precedes the pictures because its scale factor sets their size.
void BuildDemo(World& w) {
  auto& rs = w.GetSubsystem<RenderSystem>();
  GameObject& camObj = w.CreateObject("Main Camera");
  auto& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = kCameraSize;

  GameObject& root = w.CreateObject("Demo");
  auto& ctrl = root.AddComponent<DemoController>();
  GameObject& field = w.CreateObject("Field", &root.transform());
  ctrl.field = &field;

  GameObject& canvasObj = w.CreateObject("Canvas");
  RectTransform::Of(canvasObj);
  auto& canvas = canvasObj.AddComponent<Canvas>();
  canvas.order = 0;
  ctrl.art.Make(rs.screenWidth(), rs.screenHeight(), canvas.scaleFactor());
  // Records the generation just drawn, so the first LateUpdate does not make the same pictures
  // again.
  ctrl.art.generation = rs.screenGeneration();
  DemoArt& art = ctrl.art;

  GameObject& back = w.CreateObject("Background", &root.transform());
  auto& backSprite = back.AddComponent<SpriteRenderer>(ProceduralArt::MakeSprite(art.background, art.ppu));
  backSprite.order = -100;
  ctrl.backgrounds.push_back(backSprite);

  Transform& ct = canvasObj.transform();
  const Color white = Color::White();
  const Color outline{0.05f, 0.25f, 0.22f, 1};

  // Top bar: coins and lives, icons drawn in code.
  auto icon = [&](const std::string& name, Transform& parent, Vec2 anchor, Vec2 size, Vec2 pos, Sprite DemoArt::*member) {
    GameObject& o = UiObject(w, name, parent, anchor, size, pos);
    auto& img = o.AddComponent<Image>(art.*member);
    img.preserveAspect = true;
    img.raycastTarget = false;
    ctrl.images.push_back({img, member});
    return &img;
  };
  icon("CoinIcon", ct, {0, 1}, {44, 44}, {40, -42}, &DemoArt::coin);
  auto& coins = Label(w, "Coins", ct, {0, 1}, {160, 44}, {148, -42}, "1,250", 30, white);
  coins.alignment = TextAnchor::MiddleLeft;
  coins.bold = true;
  coins.outlineColor = outline;
  coins.outlineWidth = 2;
  icon("HeartIcon", ct, {1, 1}, {44, 44}, {-110, -42}, &DemoArt::heart)->color = {1, 0.35f, 0.42f, 1};
  auto& lives = Label(w, "Lives", ct, {1, 1}, {60, 44}, {-52, -42}, "5", 30, white);
  lives.bold = true;
  lives.outlineColor = outline;
  lives.outlineWidth = 2;

  // Title with an animator, and three stars.
  auto& title = Label(w, "Title", ct, {0.5f, 1}, {520, 90}, {0, -130}, "Bubble Grove", 64, {1, 0.96f, 0.7f, 1});
  title.bold = true;
  title.outlineColor = outline;
  title.outlineWidth = 4;
  auto& anim = title.gameObject().AddComponent<Animator>();
  anim.controller = TitleAnimation();
  ctrl.titleAnimator = anim;
  icon("Star1", ct, {0.5f, 1}, {52, 52}, {-70, -200}, &DemoArt::star);
  icon("Star2", ct, {0.5f, 1}, {68, 68}, {0, -206}, &DemoArt::star);
  icon("Star3", ct, {0.5f, 1}, {52, 52}, {70, -200}, &DemoArt::star);

  // Bottom panel: the counter, a fill bar, the button and the music switch.
  GameObject& panel = UiObject(w, "Panel", ct, {0.5f, 0}, {500, 250}, {0, 140});
  auto& panelImg = panel.AddComponent<Image>(art.panel);
  panelImg.type = ImageType::Sliced;
  ctrl.images.push_back({panelImg, &DemoArt::panel});
  Transform& pt = panel.transform();
  auto& count = Label(w, "PressCount", pt, {0.5f, 1}, {440, 48}, {0, -40}, PressText(ctrl.presses), 32, {0.35f, 0.2f, 0.08f, 1});
  ctrl.countLabel = count;
  GameObject& bar = UiObject(w, "ProgressBar", pt, {0.5f, 1}, {380, 26}, {0, -84});
  auto& barImg = bar.AddComponent<Image>(art.barBack);
  barImg.type = ImageType::Sliced;
  barImg.raycastTarget = false;
  ctrl.images.push_back({barImg, &DemoArt::barBack});
  // Four units smaller than the bar on each side, so the bar's rim stays visible around the fill.
  GameObject& fill = UiObject(w, "ProgressFill", bar.transform(), {0.5f, 0.5f}, {372, 18});
  auto& fillImg = fill.AddComponent<Image>(art.barFill);
  fillImg.type = ImageType::Filled;
  fillImg.fillMethod = FillMethod::Horizontal;
  fillImg.raycastTarget = false;
  ctrl.images.push_back({fillImg, &DemoArt::barFill});
  ctrl.progress = fillImg;

  GameObject& button = UiObject(w, "PopButton", pt, {0.5f, 0}, {240, 96}, {-40, 66});
  auto& buttonImg = button.AddComponent<Image>(art.button);
  buttonImg.type = ImageType::Sliced;
  ctrl.images.push_back({buttonImg, &DemoArt::button});
  auto& btn = button.AddComponent<Button>();
  // The listener holds a checked reference, so a click after the controller is gone does nothing.
  Ref<DemoController> ctrlRef(ctrl);
  btn.onClick.AddListener([ctrlRef] {
    if (ctrlRef) ctrlRef->OnPressed();
  });
  auto& btnLabel = Label(w, "Label", button.transform(), {0.5f, 0.5f}, {240, 96}, {0, 4}, "Pop!", 46, white);
  btnLabel.bold = true;
  btnLabel.outlineColor = {0.55f, 0.22f, 0.02f, 1};
  btnLabel.outlineWidth = 3;

  // The music switch: a two-position slider.
  GameObject& sw = UiObject(w, "MusicSwitch", pt, {0.5f, 0}, {84, 40}, {150, 66});
  auto& track = sw.AddComponent<Image>(art.track);
  ctrl.images.push_back({track, &DemoArt::track});
  auto& slider = sw.AddComponent<Slider>();
  // The knob moves inside an inset area so that it stays within the track at both ends.
  GameObject& handleArea = w.CreateObject("HandleArea", &sw.transform());
  // The 84-unit track less 20 at each end leaves 44 for the knob's centre. With a half width of
  // 18, the 36-unit knob stops 2 units short of either edge.
  RectTransform::Of(handleArea).Stretch(20, 0, 20, 0);
  GameObject& knob = UiObject(w, "Knob", handleArea.transform(), {1, 0.5f}, {36, 36});
  auto& knobImg = knob.AddComponent<Image>(art.knob);
  knobImg.raycastTarget = false;
  ctrl.images.push_back({knobImg, &DemoArt::knob});
  slider.handleRect = RectTransform::Of(knob);
  bool musicOn = Preferences::GetInt(kDemoMusicKey, 1) != 0;
  // Set without notifying, or building the scene would write the preference and play the click.
  // The mute state and the track's tint are therefore applied by hand below.
  slider.SetValueWithoutNotify(musicOn ? 1.f : 0.f);
  Audio::SetMusicMuted(!musicOn);
  Ref<Image> trackRef(track);
  track.color = musicOn ? white : Color{0.6f, 0.6f, 0.6f, 1};
  slider.onValueChanged.AddListener([trackRef](float v) {
    bool on = v > 0.5f;
    Audio::SetMusicMuted(!on);
    Preferences::SetInt(kDemoMusicKey, on ? 1 : 0);
    Audio::PlayEffect("click");
    if (trackRef) trackRef->color = on ? Color::White() : Color{0.6f, 0.6f, 0.6f, 1};
    Log::Info(std::string("demo: music ") + (on ? "on" : "off"));
  });
  ctrl.musicSlider = slider;
  icon("MusicIcon", pt, {0.5f, 0}, {36, 36}, {150, 112}, &DemoArt::note)->color = {0.35f, 0.2f, 0.08f, 1};

  auto& hint = Label(w, "Hint", ct, {0.5f, 0}, {500, 60}, {0, 296},
                     "Tap <b>Pop!</b> to drop <color=#ffeb04>new bubbles</color>", 26, white);
  hint.outlineColor = outline;
  hint.outlineWidth = 2;

  // The panel slides in from below.
  panel.transform().localPosition = {0, -320, 0};
  Tweens::Of(w).LocalMove(panel, {0, 0, 0}, 0.7f).SetEase(Ease::OutBack).SetDelay(0.1f);
  Audio::PlayMusic();
}

}  // namespace

void RegisterDemoScene(World& world) { world.RegisterScene("demo", BuildDemo); }

}  // namespace bg
