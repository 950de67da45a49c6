/*
 * Builds the level scene around the play loop, then measures it and reports on it.
 * BuildGameSceneParts starts from the objects PlayScene::Build makes, adds the screen, canvases,
 * HUD and art, and swaps the world's orb and swap icon for UI ones that follow them. Small
 * components keep UI and world objects aligned frame by frame, mostly through handles that are
 * tested before use. MeasureHud turns a built scene into rectangles, LayoutFaults judges those
 * numbers alone, and SafeAreaFaults opens the popups one after another. RegisterGameScene ties the
 * builder to its scene name and offers GameReport to the automation channel.
 */
#include "app/game_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "account/data_manager.h"
#include "app/analytics_wiring.h"
#include "app/colour_marks.h"
#include "app/game_services.h"
#include "economy/check_for_free_lives.h"
#include "level/bubble.h"
#include "level/bubble_templates.h"
#include "level/covers.h"
#include "level/file_utils.h"
#include "level/level.h"
#include "level/preference_keys.h"
#include "platform/backend/automation/automation.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/render/animation.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/storage/preferences.h"
#include "platform/tween/tweens.h"
#include "platform/ui/canvas.h"
#include "play/bubble_destroy_animation.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "play/input_detector.h"
#include "play/play_field.h"
#include "play/play_fx.h"
#include "play/play_scene.h"
#include "play/player_bubbles.h"
#include "play/score_text.h"
#include "play/shooter.h"
#include "services/game_data.h"
#include "ui/animated_button.h"
#include "ui/economy_templates.h"
#include "ui/end_game_popups.h"
#include "ui/game_screen.h"
#include "ui/header_widgets.h"
#include "ui/level_widgets.h"
#include "ui/move_to_target_animation.h"
#include "ui/popup_fit.h"
#include "ui/popup_templates.h"
#include "ui/scene_art.h"
#include "ui/sound_player.h"
#include "ui/ui_animator.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

namespace PK = PreferenceKeys;

// A screen that changes shape mid-level (a phone turned, a window resized): the camera keeps the
// field's width and the shooter's pivots follow the screen; the two bubbles waiting at them
// are put back on them (at rest only: a shot is launched from the pivot anyway).
class WaitingBubblesFollowScreen final : public Component {
 public:
  Ref<PlayerBubbles> bubbles;
  Ref<PlayField> field;

 protected:
  void LateUpdate() override {
    const int generation = world().GetSubsystem<RenderSystem>().screenGeneration();
    if (seen_ < 0) seen_ = generation;  // the shape the level was built for
    if (generation != seen_) {
      seen_ = generation;
      pending_ = 2;  // this frame and the next, after the pivots have moved
    }
    if (pending_ == 0) return;
    PlayerBubbles* pb = bubbles.get();
    PlayField* f = field.get();
    // While input is locked or the bubbles are swapping or spawning, this returns without touching
    // pending_, so the correction is put off and not lost. The count goes down only in a frame
    // that really placed the bubbles.
    if (!pb || !f || f->IsInputLocked || pb->IsSwapping() || pb->IsSpawning()) return;
    if (Bubble* b = pb->PrimaryBubble()) b->transform().SetPosition(pb->PrimaryPivotPosition());
    if (Bubble* b = pb->SecondaryBubble()) b->transform().SetPosition(pb->SecondaryPivotPosition());
    --pending_;
  }

 private:
  int seen_ = -1;
  int pending_ = 0;
};

// Canvas point (canvas units from the lower left) of a world point.
Vec2 CanvasPointOf(const Canvas& canvas, Vec3 world) {
  // Screen pixels divided by the canvas's scale factor: at a factor of 2, pixel (300, 200) becomes
  // canvas point (150, 100). With no main camera the result is the corner, (0, 0).
  Camera* camera = Camera::main(canvas.world());
  if (!camera) return {};
  Vec3 s = camera->WorldToScreenPoint(world);
  return Vec2{s.x, s.y} / canvas.scaleFactor();
}

// Both anchors are moved to the lower left corner because CanvasPointOf measures from there, so
// anchors given at creation are overwritten. Anchors refer to the parent, which therefore has to
// cover the whole canvas, as it does for objects placed directly under it. An object outside a
// canvas stays where it is.
void PlaceOver(GameObject& ui, Vec3 world, Vec2 offset) {
  auto& rt = RectTransform::Of(ui);
  Canvas* canvas = rt.canvas();
  if (!canvas) return;
  rt.anchorMin = rt.anchorMax = {0, 0};
  rt.anchoredPosition = CanvasPointOf(*canvas, world) + offset;
}

// On a world object: keeps a UI object over it, shown while the world object is active (the
// pooled floating scores).
class UiAttachment final : public Component {
 public:
  // Belongs to this component. The UI object hangs under the canvas and would not go away with the
  // world object, so OnDestroy destroys it.
  ObjRef ui;
  Vec2 offset;

 protected:
  void OnEnable() override {
    if (GameObject* o = ui.get()) {
      o->SetActive(true);
      // Placed at once, without waiting for LateUpdate: a number taken from the pool again still
      // stands where it was last shown.
      PlaceOver(*o, transform().position(), offset);
    }
  }
  void OnDisable() override {
    if (GameObject* o = ui.get()) o->SetActive(false);
  }
  void LateUpdate() override {
    if (GameObject* o = ui.get()) PlaceOver(*o, transform().position(), offset);
  }
  void OnDestroy() override {
    if (GameObject* o = ui.get()) world().Destroy(*o);
  }
};

// On a UI object: keeps it over a world object (the orb, the swap icon, the shots counter).
class UiFollow final : public Component {
 public:
  // Followed but not owned, the reverse of UiAttachment. When the target is unset or gone, the UI
  // object simply keeps its last place.
  ObjRef target;
  Vec2 offset;

 protected:
  void LateUpdate() override {
    if (GameObject* t = target.get()) PlaceOver(gameObject(), t->transform().position(), offset);
  }
};

// Plays the play loop's sound requests through the scene's sound system while the scene lives.
class PlaySounds final : public Component {
 protected:
  void Awake() override {
    connection_ = PlayFx::SoundRequested().Connect([](std::string_view name) { SoundPlayer::PlaySoundFx(name); });
  }

 private:
  Connection connection_;
};

// Plays the swap icon's press animation on each tap the play loop takes on it.
class SwapIconPress final : public Component {
 public:
  // The handler connected in BuildGameSceneParts captures the icon by plain reference, so the
  // connection must not outlast the icon. Keeping it in a component on the icon sees to that.
  Connection pressed;
};

// "Level 7" over the score, following restarts and next levels.
class LevelLabel final : public Component {
 public:
  Ref<GameScreen> screen;

 protected:
  // Asks for the level number each frame, which is how restarts and next levels are noticed
  // without a signal, but rewrites the text only when the number differs. A screen without a level
  // counts as number 0.
  void LateUpdate() override {
    GameScreen* s = screen.get();
    const LevelInfo* info = s ? s->levelInfo().get() : nullptr;
    const int n = info ? info->Number : 0;
    if (n == shown_) return;
    shown_ = n;
    if (auto* t = gameObject().GetComponent<Text>()) t->text = "Level " + std::to_string(n);
  }

 private:
  // Neither 0 (no level) nor a level's number, so the first LateUpdate writes the text whatever
  // the level is.
  int shown_ = -1;
};

// Pulses the energy orb while it is full.
class OrbPulse final : public Component {
 public:
  Ref<PlayerBubbles> bubbles;
  ObjRef glow;

 protected:
  void Update() override {
    const bool full = bubbles && bubbles->IsEnergyOrbFull();
    // Only a change between full and not full goes further; restarting the tween each frame would
    // hold the orb at the start of its pulse.
    if (full == pulsing_) return;
    pulsing_ = full;
    // The old pulse is stopped and the scale put back before anything else. A pulse cut off
    // halfway leaves the orb at the size it had reached, and the next one would start from there.
    Tweens::Kill(gameObject());
    gameObject().transform().localScale = Vec3::One();
    if (GameObject* g = glow.get()) g->SetActive(full);
    if (full) ui::Pulse(gameObject(), 1.12f, 0.6f);
  }

 private:
  bool pulsing_ = false;
};

// Keeps the shooter, the pieces around it and the fox high enough that the booster bar never
// covers the shots counter under the shooter: at 13 % of the screen's height where that leaves
// room (a tall screen), higher on a short one.
class ShooterAboveBoosterBar final : public Component {
 public:
  std::vector<Ref<ScreenAnchor>> anchors;
  ObjRef bar;
  float clearance = 0;  // canvas units from the shooter's centre down to the bar's top

  // Takes the larger of the usual height and what the bar needs. With a scale of 1, a bar from 0
  // to 76 pixels and a clearance of 71, the need is 147 pixels: on a screen 960 high that is 0.153
  // and beats 0.13, on one 1200 high it is 0.1225 and the usual 0.13 stays. The bar's own y is
  // included, so a bar raised by the safe area raises the pieces too.
  void Apply() {
    GameObject* b = bar.get();
    Canvas* canvas = b ? RectTransform::Of(*b).canvas() : nullptr;
    const float height = canvas ? canvas->screenSize().y : 0;
    if (!canvas || height <= 0) return;
    const Rect r = RectTransform::Of(*b).ScreenRect();
    const float needed = (r.y + r.height + clearance * canvas->scaleFactor()) / height;
    const float fraction = std::max(PlayScene::PivotHeightFraction, needed);
    // Remembered so that LateUpdate runs this again only for another screen height. The early
    // return above leaves it unset while the canvas has no size yet, and the work is then done
    // once a height is known.
    height_ = height;
    for (Ref<ScreenAnchor>& a : anchors) {
      // Just the height is changed; the horizontal fraction stays each piece's own. Anchors
      // already at the right height are left alone.
      if (ScreenAnchor* anchor = a.get(); anchor && anchor->ScreenFraction.y != fraction) {
        anchor->ScreenFraction.y = fraction;
        anchor->Apply();
      }
    }
  }

 protected:
  void LateUpdate() override {
    GameObject* b = bar.get();
    Canvas* canvas = b ? RectTransform::Of(*b).canvas() : nullptr;
    if (canvas && canvas->screenSize().y != height_) Apply();
  }

 private:
  float height_ = 0;
};

std::shared_ptr<AnimatorController> FoxController() {
  auto c = std::make_shared<AnimatorController>();
  auto idle = std::make_shared<AnimationClip>();
  idle->name = "Idle";
  // A slow breath of a few pixels over two seconds (six poses a second look as smooth as every
  // frame at that pace), then a rest with the curves held, before the next.
  idle->length = 6;
  idle->loop = true;
  idle->sampleRate = 6;
  idle->tracks.push_back({"Body", AnimatedProperty::PositionY,
                          AnimationCurve({{0, 0, 0, 0}, {1, 0.05f, 0, 0}, {2, 0, 0, 0}}), {}});
  idle->tracks.push_back({"Body", AnimatedProperty::ScaleY,
                          AnimationCurve({{0, 1, 0, 0}, {1, 1.03f, 0, 0}, {2, 1, 0, 0}}), {}});
  // Happy and Sad each bring their curves back to the resting values (height 0, rotation 0,
  // vertical scale 1) at their last key. Idle begins from the same values, so the return to it
  // does not jump. Keep that when changing the keys.
  auto happy = std::make_shared<AnimationClip>();
  happy->name = "Happy";
  happy->length = 1.2f;
  happy->tracks.push_back({"Body", AnimatedProperty::PositionY,
                           AnimationCurve({{0, 0, 0, 0}, {0.2f, 0.35f, 0, 0}, {0.4f, 0, 0, 0}, {0.6f, 0.25f, 0, 0},
                                           {0.8f, 0, 0, 0}, {1.2f, 0, 0, 0}}), {}});
  happy->tracks.push_back({"Body", AnimatedProperty::Rotation,
                           AnimationCurve({{0, 0, 0, 0}, {0.3f, 8, 0, 0}, {0.7f, -8, 0, 0}, {1.2f, 0, 0, 0}}), {}});
  auto sad = std::make_shared<AnimationClip>();
  sad->name = "Sad";
  sad->length = 1.6f;
  sad->tracks.push_back({"Body", AnimatedProperty::ScaleY,
                         AnimationCurve({{0, 1, 0, 0}, {0.3f, 0.88f, 0, 0}, {1.3f, 0.9f, 0, 0}, {1.6f, 1, 0, 0}}), {}});
  sad->tracks.push_back({"Body", AnimatedProperty::Rotation,
                         AnimationCurve({{0, 0, 0, 0}, {0.3f, -12, 0, 0}, {1.3f, -10, 0, 0}, {1.6f, 0, 0, 0}}), {}});
  c->defaultState = "Idle";
  c->AddState("Idle", idle);
  c->AddState("Happy", happy, "Idle");
  c->AddState("Sad", sad, "Idle");
  c->AddTransition("", "Happy", "Happy");
  c->AddTransition("", "Sad", "Sad");
  return c;
}

// Idle is added without a clip, so the paws are animated only during Shooting: a kick of 0.12 up
// within a tenth of a second, back down by 0.3 s.
std::shared_ptr<AnimatorController> PawsController() {
  auto c = std::make_shared<AnimatorController>();
  auto shoot = std::make_shared<AnimationClip>();
  shoot->name = "Shooting";
  shoot->length = 0.3f;
  shoot->tracks.push_back({"", AnimatedProperty::PositionY,
                           AnimationCurve({{0, 0, 0, 0}, {0.1f, 0.12f, 0, 0}, {0.3f, 0, 0, 0}}), {}});
  c->AddState("Idle");
  c->AddState("Shooting", shoot, "Idle");
  c->defaultState = "Idle";
  c->AddTransition("", "Shooting", "Shooting");
  return c;
}

// Hidden is the starting state and holds the alpha at 0. PlayAnimation fades in by 0.15 s, stays
// opaque until 1.3 s and is clear again at 1.6 s, which matches Hidden when it takes over. Unlike
// the two controllers above, this one has no trigger transition, so PlayAnimation has to be
// started by its state name.
std::shared_ptr<AnimatorController> PraiseController() {
  auto c = std::make_shared<AnimatorController>();
  auto hidden = std::make_shared<AnimationClip>();
  hidden->name = "Hidden";
  hidden->length = 0.01f;
  hidden->tracks.push_back({"", AnimatedProperty::Alpha, AnimationCurve::Constant(0, 0.01f, 0), {}});
  auto play = std::make_shared<AnimationClip>();
  play->name = "PlayAnimation";
  play->length = 1.6f;
  play->tracks.push_back({"", AnimatedProperty::Scale,
                          AnimationCurve({{0, 0.3f, 0, 0}, {0.25f, 1.15f, 0, 0}, {0.4f, 1, 0, 0}, {1.3f, 1.05f, 0, 0},
                                          {1.6f, 1.3f, 0, 0}}), {}});
  play->tracks.push_back({"", AnimatedProperty::Alpha,
                          AnimationCurve({{0, 0, 0, 0}, {0.15f, 1, 0, 0}, {1.3f, 1, 0, 0}, {1.6f, 0, 0, 0}}), {}});
  play->tracks.push_back({"", AnimatedProperty::Rotation,
                          AnimationCurve({{0, -10, 0, 0}, {0.3f, 3, 0, 0}, {0.5f, 0, 0, 0}, {1.6f, 0, 0, 0}}), {}});
  c->defaultState = "Hidden";
  c->AddState("Hidden", hidden);
  c->AddState("PlayAnimation", play, "Hidden");
  return c;
}

// --- the HUD

struct Hud {
  // Plain pointers to components that the world's objects own; BuildHud sets all three before it
  // returns.
  GameUi* gameUi = nullptr;
  LevelGoalsWidget* goals = nullptr;
  InGameBoostersWidget* boosters = nullptr;
};

// `kind` picks the widget: 0 for bubbles, 1 for collectables, 2 for leaves. Callers must pass one
// of these, since the lines below use the widget without a test. All kinds start with the blue
// bubble as their icon and with the tick hidden.
GameObject& GoalCounter(World& world, Transform* parent, int kind) {
  GameObject& o = ui::Node(world, "GoalCounter", parent, {0.5f, 0.5f}, {60, 86}, {});
  LevelGoalWidget* widget = nullptr;
  if (kind == 0) widget = &o.AddComponent<CollectBubblesGoalWidget>();
  if (kind == 1) widget = &o.AddComponent<CollectCollectablesGoalWidget>();
  if (kind == 2) widget = &o.AddComponent<CollectLeavesGoalWidget>();
  GameObject& icon = ui::Node(world, "Icon", &o.transform(), {0.5f, 0.5f}, {48, 48}, {0, 12});
  widget->Image = Ref<Image>(ui::AddImage(icon, UiArt::Bubble(ColorBubbleType::Blue)));
  ui::LabelStyle style = ui::TitleText(24);
  style.outline = {0.1f, 0.05f, 0.2f, 1};
  widget->Text = Ref<Text>(ui::Label(world, "Amount", &o.transform(), "0", {60, 30}, {0, -26}, style));
  GameObject& tick = ui::Node(world, "Tick", &o.transform(), {0.5f, 0.5f}, {30, 30}, {19, -2});
  ui::AddImage(tick, UiArt::Tick());
  tick.SetActive(false);
  widget->TickImage = ObjRef(tick);
  return o;
}

// The top bar, in canvas units: it spans the screen's width at its top edge, so whatever the
// screen's shape the score sits at its left, the pause button at its right and the goals just
// left of the pause button. The field comes down below it.
constexpr float kTopBarHeight = 112;
// Across the top bar these sizes add up to 12 + 184 + 186 + 8 + 58 + 12 = 460 canvas units (edge,
// score, three goals, gap, pause button, edge). On a narrower canvas the goals would run into the
// score, so widening one piece takes room from the others.
constexpr float kEdge = 12;          // from the bar's sides
constexpr float kScoreWidth = 184;   // the level label, the score and the score bar
constexpr float kPauseSize = 58;
constexpr float kGoalSpacing = 62;   // one goal counter
constexpr int kGoalsShown = 3;       // the goals' room fits this many at full size
constexpr float kBoosterBarHeight = 76;
// The shots counter hangs this far below the shooter's centre (to its lower edge), canvas units.
constexpr float kShotsBadgeOffset = 50, kShotsBadgeHeight = 34;

// Builds the top bar, the star flight and the booster bar under `canvas`, which the caller makes
// the safe area. The node names matter: BuildGameSceneParts and MeasureHud find TopBar,
// LevelLabel, PauseButton, Bar and BoosterBar by them, and a renamed node would quietly drop out
// of the wiring and the measuring.
Hud BuildHud(World& world, GameScreen& screen, Transform* canvas) {
  Hud hud;
  GameObject& top = ui::Node(world, "TopBar", canvas);
  auto& topRect = RectTransform::Of(top);
  topRect.anchorMin = {0, 1};
  topRect.anchorMax = {1, 1};
  topRect.pivot = {0.5f, 1};
  // With the anchors at both sides, the width here is what is added to the parent's: 0 means
  // exactly as wide as the parent.
  topRect.sizeDelta = {0, kTopBarHeight};
  topRect.anchoredPosition = {};
  // Opaque, and it takes the touches that land on it: nothing behind it is seen or aimed at.
  ui::AddImage(top, SceneArt::TopBar(), Color::White(), true).raycastTarget = true;
  Transform* t = &top.transform();
  const Vec2 left{0, 0.5f}, right{1, 0.5f};
  // 12 + 184 / 2 = 104, the middle of the score column measured from the left edge, which puts its
  // left side at 12. The label, the score and its bar share it so that they line up.
  const float scoreCentre = kEdge + kScoreWidth / 2;

  ui::LabelStyle small = ui::TitleText(20);
  small.outline = {0, 0, 0, 0.4f};
  small.alignment = TextAnchor::MiddleLeft;
  ui::Label(world, "LevelLabel", t, "Level", {kScoreWidth, 28}, {scoreCentre, 34}, small, left);

  GameObject& scoreObject = ui::Node(world, "ScoreWidget", t, left, {kScoreWidth, 40}, {scoreCentre, -26});
  auto& score = scoreObject.AddComponent<ScoreWidget>();
  ui::LabelStyle scoreStyle = ui::TitleText(28);
  scoreStyle.color = {1, 0.9f, 0.35f, 1};
  scoreStyle.outline = {0.3f, 0.12f, 0.02f, 1};
  scoreStyle.alignment = TextAnchor::MiddleLeft;
  score.scoreText = Ref<Text>(ui::Label(world, "Score", t, "0", {kScoreWidth, 36}, {scoreCentre, 6}, scoreStyle, left));
  GameObject& bar = ui::Node(world, "Bar", &scoreObject.transform(), {0.5f, 0.5f}, {kScoreWidth, 22}, {0, -4});
  ui::AddImage(bar, UiArt::BarBack(), Color::White(), true);
  GameObject& fill = ui::Node(world, "Fill", &bar.transform(), {0.5f, 0.5f}, {kScoreWidth - 10, 12}, {});
  Image& fillImage = ui::AddImage(fill, UiArt::BarFill());
  fillImage.type = ImageType::Filled;
  fillImage.fillMethod = FillMethod::Horizontal;
  fillImage.fillAmount = 0;
  score.progressBarImage = Ref<Image>(fillImage);
  // Has to equal the fill's width, 174: the star markers are children of the fill and are placed
  // along this length.
  score.barWidth = kScoreWidth - 10;
  // The star markers sit on the fill (placed along it by the widget).
  Ref<ScoreStarWidget>* stars[] = {&score.star1Image, &score.star2Image, &score.star3Image};
  ObjRef* sparkles[] = {&score.star1Particles, &score.star2Particles, &score.star3Particles};
  for (int i = 0; i < 3; ++i) {
    GameObject& s = ui::Node(world, "Star" + std::to_string(i + 1), &fill.transform(), {0.5f, 0.5f},
                             {ScoreWidget::kStarWidth, ScoreWidget::kStarWidth}, {});
    Image& image = ui::AddImage(s, UiArt::StarOff());
    auto& anim = s.AddComponent<UiAnimator>();
    // The marker jumps to 1.8 times its size and settles back within 0.4 s. MeasureHud measures
    // the markers as drawn, so a measurement taken during this bounce sees the larger box.
    anim.States["Achieved"] = [](GameObject& o) {
      o.transform().localScale = Vec3{1.8f, 1.8f, 1};
      Tweens::Of(o.world()).Scale(o, Vec3::One(), 0.4f).SetEase(Ease::OutBack);
    };
    auto& widget = s.AddComponent<ScoreStarWidget>();
    widget.Image = Ref<Image>(image);
    widget.OnSprite = UiArt::Star();
    widget.OffSprite = UiArt::StarOff();
    *stars[i] = Ref<ScoreStarWidget>(widget);
    *sparkles[i] = ObjRef(s);
  }
  auto& gameUi = top.AddComponent<GameUi>();
  gameUi.ScoreWidget = Ref<ScoreWidget>(score);
  hud.gameUi = &gameUi;

  // The callbacks capture this handle and test it at each press, so a press after the screen is
  // gone does nothing.
  Ref<GameScreen> screenRef(screen);
  // 12 + 58 / 2 = 41, used as a negative offset because the button is anchored to the bar's right
  // edge.
  const float pauseCentre = kEdge + kPauseSize / 2;
  AnimatedButton& pause = ui::RoundButton(world, "PauseButton", t, ButtonStyle::Orange, UiArt::IconPause(),
                                          {-pauseCentre, 0}, kPauseSize, right);
  pause.onClick.AddListener([screenRef] {
    if (GameScreen* s = screenRef.get()) s->OnPauseButtonPressed();
  });
  screen.backButton = Ref<AnimatedButton>(pause);  // Escape pauses

  // Three counters of 62 make 186. Their middle then lies 12 + 58 + 8 + 93 = 171 left of the right
  // edge, so the group ends 78 from it, 8 units short of the pause button's left side at 70.
  const float goalsWidth = kGoalSpacing * kGoalsShown;
  GameObject& goalsObject = ui::Node(world, "Goals", t, right, {goalsWidth, 90},
                                     {-(kEdge + kPauseSize + 8 + goalsWidth / 2), 0});
  auto& goals = goalsObject.AddComponent<LevelGoalsWidget>();
  goals.spacing = kGoalSpacing;
  goals.maxWidth = goalsWidth;
  goals.CollectBubblesGoalTemplate = [](World& w, Transform* p) -> GameObject& { return GoalCounter(w, p, 0); };
  goals.CollectCollectablesGoalTemplate = [](World& w, Transform* p) -> GameObject& { return GoalCounter(w, p, 1); };
  goals.CollectLeavesGoalTemplate = [](World& w, Transform* p) -> GameObject& { return GoalCounter(w, p, 2); };
  // Filled in colour order, because ColourMarksFollower rewrites the list by treating the index as
  // the colour.
  for (int i = 0; i < kNumColorBubbleTypes; ++i) goals.BubbleSprites.push_back(UiArt::Bubble(static_cast<ColorBubbleType>(i)));
  goals.CollectableSprites = {UiArt::Fish()};
  goals.LeafSprite = UiArt::Leaf();
  hud.goals = &goals;

  // A star flies up from the field to each star the score reaches.
  GameObject& starFlights = ui::Fill(world, "StarFlight", canvas);
  GameObject& starFrom = ui::Node(world, "StarFlightStart", &starFlights.transform(), {0.5f, 0.5f}, {10, 10}, {0, 80});
  auto& starFlight = starFlights.AddComponent<MoveToTargetAnimation>();
  starFlight.ApplyProfile(FlightProfileNamed("star"));
  starFlight.initialPosRef = ObjRef(starFrom);
  starFlight.coinObject = FlyingPicture(UiArt::Star(), {46, 46}, /*glow=*/true);
  score.moveToTargetAnimation = Ref<MoveToTargetAnimation>(starFlight);

  // The booster bar along the bottom.
  // It spans the screen's width, the five buttons spread evenly along it.
  GameObject& barObject = ui::Node(world, "BoosterBar", canvas);
  auto& barRect = RectTransform::Of(barObject);
  barRect.anchorMin = {0, 0};
  barRect.anchorMax = {1, 0};
  barRect.pivot = {0.5f, 0};
  // Between anchors at both sides a negative width narrows: the bar is 24 units narrower than its
  // parent, 12 at either end.
  barRect.sizeDelta = {-2 * kEdge, kBoosterBarHeight};
  barRect.anchoredPosition = {};
  auto& boosters = barObject.AddComponent<InGameBoostersWidget>();
  boosters.gameScreen = screenRef;
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    const auto type = static_cast<PurchasableBoosterBubbleType>(i);
    boosters.boosterSprites.push_back(UiArt::Booster(type));
    // The middle of the button's equal share of the bar: for five kinds the buttons stand at 0.1,
    // 0.3, 0.5, 0.7 and 0.9 of its width. Another kind moves them closer without a change here.
    const float along = (static_cast<float>(i) + 0.5f) / static_cast<float>(kNumPurchasableBoosterBubbleTypes);
    GameObject& b = ui::Node(world, std::string("Booster") + std::string(ToString(type)), &barObject.transform(),
                             {along, 0.5f}, {66, 66}, {});
    // Fully transparent, yet it is the image that takes the touches. What the player sees are the
    // Normal and Locked children, so switching between those does not change where a tap lands.
    Image& hit = ui::AddImage(b, UiArt::RoundButton(ButtonStyle::Purple));
    hit.raycastTarget = true;
    hit.color = {1, 1, 1, 0};
    auto& button = b.AddComponent<InGameBoosterButton>();
    button.boosterBubbleType = type;
    GameObject& normal = ui::Node(world, "Normal", &b.transform(), {0.5f, 0.5f}, {66, 66}, {});
    ui::AddImage(normal, UiArt::RoundButton(ButtonStyle::Purple));
    GameObject& locked = ui::Node(world, "Locked", &b.transform(), {0.5f, 0.5f}, {66, 66}, {});
    ui::AddImage(locked, UiArt::RoundButton(ButtonStyle::Grey));
    ui::Picture(world, "Lock", &locked.transform(), UiArt::Lock(), {0, 0}, 0.9f);
    GameObject& icon = ui::Node(world, "Icon", &b.transform(), {0.5f, 0.5f}, {48, 48}, {0, 1});
    ui::AddImage(icon, UiArt::Booster(type));
    // The plus sign and the amount badge occupy the same corner at (24, -22), the badge later
    // among the children. They would cover each other if both were shown.
    GameObject& more = ui::Node(world, "More", &b.transform(), {0.5f, 0.5f}, {28, 28}, {24, -22});
    ui::AddImage(more, UiArt::Plus());
    GameObject& amount = ui::Node(world, "AmountBadge", &b.transform(), {0.5f, 0.5f}, {30, 30}, {24, -22});
    ui::AddImage(amount, UiArt::RoundButton(ButtonStyle::Red));
    button.amountText = Ref<Text>(ui::Label(world, "Amount", &b.transform(), "0", {30, 26}, {24, -21}, ui::TitleText(17)));
    button.normalBackgroundImage = ObjRef(normal);
    button.lockedBackgroundImage = ObjRef(locked);
    button.boosterImage = ObjRef(icon);
    button.moreImage = ObjRef(more);
    button.amountImage = ObjRef(amount);
    ui::AddPressAnimation(b);
    auto& tap = b.AddComponent<AnimatedButton>();
    Ref<InGameBoosterButton> ref(button);
    tap.onClick.AddListener([ref] {
      if (InGameBoosterButton* bb = ref.get()) bb->OnButtonPressed();
    });
    // Sprites and buttons are added in enum order, so the same index in both lists means the same
    // booster kind.
    boosters.buttons.push_back(ref);
  }
  hud.boosters = &boosters;
  return hud;
}

// Handed to the screen as its template. The animation starts as soon as the objects exist: the
// banner grows from nothing in half a second. The star and sparkle bursts are children of the
// banner and grow with it. Nothing here removes the returned root.
GameObject& BuildLevelCompleted(World& world, Transform* parent) {
  GameObject& root = world.CreateObject("LevelCompletedAnimation", parent);
  RectTransform::Of(root).Stretch();
  GameObject& banner = ui::Node(world, "Banner", &root.transform(), {0.5f, 0.5f}, {500, 110}, {0, 80});
  ui::AddImage(banner, UiArt::Ribbon(), Color::White(), true);
  ui::Label(world, "Text", &banner.transform(), "Level Complete!", {480, 90}, {0, 6}, ui::TitleText(50));
  banner.transform().localScale = Vec3{0, 0, 1};
  Tweens& tw = Tweens::Of(world);
  tw.Scale(banner, Vec3::One(), 0.5f).SetEase(Ease::OutBack);
  ui::Burst(world, &banner.transform(), {0, 0}, UiArt::Star(), 10, 220, 34);
  ui::Burst(world, &banner.transform(), {0, 0}, UiArt::Sparkle(), 16, 200, 18);
  return root;
}

}  // namespace

// A missing DataManager or a stored number below 1 counts as level 1. PlayableLevel may answer
// with a different level; when its answer is not positive, the wanted number is returned
// unchanged.
int LevelToOpen() {
  int next = DataManager::Instance ? DataManager::Instance->GetNextLevel() : 1;
  if (next < 1) next = 1;
  const int playable = GameScreen::PlayableLevel(next);
  return playable > 0 ? playable : next;
}

namespace {
// A note passed from one scene to the next, kept outside the world because the request is made
// before the game scene is built. BuildGameSceneParts reads and clears it in one step with
// std::exchange, so a request counts for one build and a later reload falls back to false.
bool& OpensNextLevelRequest() {
  static bool request = false;
  return request;
}
}  // namespace

void SetGameSceneOpensNextLevel(bool opensNextLevel) { OpensNextLevelRequest() = opensNextLevel; }

void BuildGameScene(World& world) { BuildGameSceneParts(world); }

// The order of the steps matters. PlayScene::Build makes the world pivots and icons; the list of
// shooter pieces is taken while the play loop's handles still point at those; then the UI orb and
// swap icon take over the handles. The HUD comes after, because lifting the shooter above the
// booster bar needs both the bar and the list.
GameScene BuildGameSceneParts(World& world) {
  GameScene scene;
  scene.play = PlayScene::Build(world, SharedConfiguration(world));
  PlayScene& play = scene.play;
  PlayField& field = *play.field;
  const GameConfiguration* config = play.config.get();

  World::BuildScope scope(world);
  GameScreen& screen = field.gameObject().AddComponent<GameScreen>();
  screen.Field = &field;
  ConnectAnalytics(screen, &field);
  GameObject& services = world.CreateObject("GameServices");
  auto& sound = services.AddComponent<SoundSystem>();
  (void)sound;
  services.AddComponent<GameData>();
  GameObject& musicObject = world.CreateObject("BackgroundMusic");
  musicObject.AddComponent<BackgroundMusic>();
  GameObject& livesObject = world.CreateObject("FreeLivesChecker");
  auto& lives = livesObject.AddComponent<CheckForFreeLives>();
  lives.GameConfig = config;
  services.AddComponent<PlaySounds>();
  auto& waiting = services.AddComponent<WaitingBubblesFollowScreen>();
  waiting.bubbles = Ref<PlayerBubbles>(play.bubbles);
  waiting.field = Ref<PlayField>(&field);

  // The background behind the field, among the world's pictures.
  GameObject& backCanvas = world.CreateObject("BackgroundCanvas");
  auto& bc = backCanvas.AddComponent<Canvas>();
  bc.renderMode = CanvasRenderMode::ScreenSpaceCamera;
  bc.worldCamera = Ref<Camera>(play.camera);
  // The layers from back to front: the background at -1000, the field's sprites (the ones made
  // here use -1 to 6), the screen's canvas at 100 and the coin canvas at 500. A new canvas has to
  // find its place among these numbers.
  bc.order = -1000;
  RectTransform::Of(backCanvas);
  GameObject& background = ui::Fill(world, "Background", &backCanvas.transform());
  RectTransform::Of(background).envelopeAspect = 540.f / 960.f;  // covers a screen of any shape
  Image& backImage = ui::AddImage(background, SceneArt::Background("meadow"));
  screen.BackgroundImage = Ref<Image>(backImage);
  screen.BackgroundSprites = [](const std::string& name) { return SceneArt::Background(name); };

  // The screen's canvas: the HUD, the pieces by the shooter and every popup, over the field.
  GameObject& canvasObject = world.CreateObject("Canvas");
  auto& canvas = canvasObject.AddComponent<Canvas>();
  canvas.renderMode = CanvasRenderMode::ScreenSpaceCamera;
  canvas.worldCamera = Ref<Camera>(play.camera);
  canvas.order = 100;
  RectTransform::Of(canvasObject);
  screen.Canvas = ObjRef(canvasObject);
  Transform* c = &canvasObject.transform();

  // The pieces placed on screen around the shooter, before the HUD's pictures take the place of
  // some of them.
  std::vector<GameObject*> shooterPieces{play.bubbles->primaryBubblePivot.get(), play.bubbles->secondaryBubblePivot.get(),
                                         play.bubbles->SwapBubblesIcon.get(), play.bubbles->EnergyOrb.get(),
                                         field.fox ? &field.fox->gameObject() : nullptr};
  // The shooter's ring, the fox and its paws.
  if (GameObject* pivot = play.bubbles->primaryBubblePivot.get()) {
    GameObject& ring = world.CreateObject("ShooterRing", &pivot->transform());
    ring.AddComponent<SpriteRenderer>(SceneArt::ShooterRing()).order = -1;
  }
  if (Fox* fox = field.fox.get()) {
    GameObject& f = fox->gameObject();
    // Added here, before the anchors are collected further down, so the fox rises together with
    // the shooter when the booster bar needs the room.
    auto& anchor = f.AddComponent<ScreenAnchor>();
    anchor.ScreenFraction = {0.1f, PlayScene::PivotHeightFraction};
    anchor.WorldOffset = {0, -0.1f};
    // The name is relied on twice: the fox's clips animate the child called Body, and MeasureHud
    // measures that child alone, leaving out the paws.
    GameObject& body = world.CreateObject("Body", &f.transform());
    body.AddComponent<SpriteRenderer>(SceneArt::Fox()).order = 3;
    body.transform().localScale = Vec3{0.8f, 0.8f, 1};
    f.AddComponent<Animator>().controller = FoxController();
    GameObject& paws = world.CreateObject("Paws", &f.transform());
    paws.transform().localPosition = {0, -0.55f, 0};
    paws.AddComponent<SpriteRenderer>(SceneArt::FoxArms()).order = 4;
    paws.AddComponent<Animator>().controller = PawsController();
    fox->ArmsAnimator = ObjRef(paws);
  }
  // The guide's dots.
  play.shooter->DotTemplate = [](World& w, Transform* parent) -> GameObject& {
    GameObject& dot = w.CreateObject("Dot", parent);
    dot.AddComponent<SpriteRenderer>(SceneArt::Dot()).order = 6;
    return dot;
  };
  // Sets the guide for the setting as it stands while building; ColourMarksFollower takes care of
  // later changes.
  if (BubbleTemplates::ColourMarksShown()) {
    play.shooter->MarkedDot = [](ColorBubbleType type) { return SceneArt::MarkedDot(type); };
  }

  // The energy orb and the swap icon are UI: taps on them are told apart from aims.
  GameObject* worldOrb = play.bubbles->EnergyOrb.get();
  GameObject& orb = ui::Node(world, "EnergyOrb", c, {0, 0}, {84, 84}, {});
  Image& orbHit = ui::AddImage(orb, SceneArt::OrbGlass());
  orbHit.raycastTarget = true;
  orbHit.touchControl = true;
  GameObject& orbGlow = ui::Node(world, "Glow", &orb.transform(), {0.5f, 0.5f}, {150, 150}, {});
  ui::AddImage(orbGlow, UiArt::Glow());
  ui::Spin(orbGlow, 45);
  orbGlow.SetActive(false);
  GameObject& orbFill = ui::Node(world, "EnergyOrbFill", &orb.transform(), {0.5f, 0.5f}, {84, 84}, {});
  Image& fillImage = ui::AddImage(orbFill, SceneArt::OrbFill());
  fillImage.type = ImageType::Filled;
  fillImage.fillMethod = FillMethod::Vertical;
  fillImage.fillOrigin = 0;
  fillImage.fillAmount = 0;
  auto& orbFollow = orb.AddComponent<UiFollow>();
  orbFollow.target = worldOrb ? ObjRef(*worldOrb) : ObjRef();
  auto& pulse = orb.AddComponent<OrbPulse>();
  pulse.bubbles = Ref<PlayerBubbles>(play.bubbles);
  pulse.glow = ObjRef(orbGlow);
  // From here the play loop and the input detector share the UI orb. Both handles have to name the
  // same object, or the orb that fills up and the orb that takes the tap would be different ones.
  play.bubbles->EnergyOrb = ObjRef(orb);
  play.bubbles->EnergyOrbFill = ObjRef(orbFill);
  play.input->energyOrb = ObjRef(orb);

  // The same exchange as for the orb: the world icon is kept as the place to follow, and both
  // handles move to the UI icon.
  GameObject* worldSwap = play.bubbles->SwapBubblesIcon.get();
  GameObject& swap = ui::Node(world, "SwapBubblesIcon", c, {0, 0}, {52, 52}, {});
  Image& swapHit = ui::AddImage(swap, SceneArt::SwapIcon());
  swapHit.raycastTarget = true;
  swapHit.touchControl = true;
  ui::AddPressAnimation(swap);
  swap.AddComponent<SwapIconPress>().pressed = play.bubbles->SwapPressed.Connect([&swap] {
    if (auto* animator = swap.GetComponent<UiAnimator>()) animator->SetTrigger("Pressed");
  });
  swap.AddComponent<UiFollow>().target = worldSwap ? ObjRef(*worldSwap) : ObjRef();
  play.bubbles->SwapBubblesIcon = ObjRef(swap);
  play.input->swapBubblesIcon = ObjRef(swap);

  // Shots left, under the shooter.
  if (GameObject* pivot = play.bubbles->primaryBubblePivot.get()) {
    GameObject& badge = ui::Node(world, "ShotsBadge", c, {0, 0}, {64, kShotsBadgeHeight}, {});
    ui::AddImage(badge, SceneArt::ShotsBadge(), Color::White(), true);
    auto& follow = badge.AddComponent<UiFollow>();
    follow.target = ObjRef(*pivot);
    follow.offset = {0, -kShotsBadgeOffset};
    Text& shots = ui::Label(world, "NumBubbles", &badge.transform(), "0", {60, 32}, {0, 1}, ui::TitleText(22));
    play.bubbles->numBubblesText = ObjRef(shots.gameObject());
  }

  // The bars keep clear of a notch and a home bar.
  GameObject& safe = ui::Fill(world, "SafeArea", c);
  RectTransform::Of(safe).insideSafeArea = true;
  Transform* hudRoot = &safe.transform();
  Hud hud = BuildHud(world, screen, hudRoot);
  if (Transform* boosterBar = hudRoot->Find("BoosterBar")) {
    auto& lift = boosterBar->gameObject().AddComponent<ShooterAboveBoosterBar>();
    lift.bar = ObjRef(boosterBar->gameObject());
    // 50 from the shooter's centre to the badge's middle, 17 more to its lower edge and 4 of free
    // space: 71 canvas units. Built from the badge's constants, so moving or resizing the badge
    // moves the shooter as well.
    lift.clearance = kShotsBadgeOffset + kShotsBadgeHeight / 2 + 4;
    for (GameObject* o : shooterPieces) {
      // Pieces that do not exist or carry no ScreenAnchor are passed over. The list still names
      // the world objects, which is what the UI orb, swap icon and shots badge follow, so those
      // rise along with them.
      if (auto* anchor = o ? o->GetComponent<ScreenAnchor>() : nullptr) lift.anchors.emplace_back(*anchor);
    }
    // Applied right away, so the pieces already stand at their final height when the scroll below
    // is set up and the first frame is drawn.
    lift.Apply();
  }
  // The field's view ends at the top bar.
  if (Transform* bar = hudRoot->Find("TopBar"); bar && play.camera) {
    // Gives the scroll a function and not a number: it answers with the bar's lower edge in pixels
    // at the time it is asked, so a changed screen shape is taken into account. Once the bar is
    // gone it answers 0.
    play.scroll->EndViewAtTopBar(*play.camera, [bar = ObjRef(bar->gameObject())]() -> float {
      GameObject* b = bar.get();
      return b ? RectTransform::Of(*b).ScreenRect().y : 0;
    });
  }

  // The praise banner.
  GameObject& praise = ui::Node(world, "PraiseBanner", c, {0.5f, 0.5f}, {500, 110}, {0, 40});
  Image& praiseImage = ui::AddImage(praise, Sprite{});
  // Invisible from the start, before the animator has run its Hidden state for the first time.
  praiseImage.color.a = 0;
  praise.AddComponent<Animator>().controller = PraiseController();
  play.praise->currentSprite = ObjRef(praise);
  play.praise->textAnimator = ObjRef(praise);
  // The words are painted after the first frame (the banner shows only after a shot).
  auto& later = praise.AddComponent<ArtAfterFirstFrame>();
  for (int i = 0; i < 5; ++i) {
    // Word i is added only when exactly i words are there. This keeps the list in order and keeps
    // a job from adding its word twice; a job that finds a different count does nothing.
    later.jobs.push_back([praise = Ref<BubbleDestroyAnimation>(play.praise), i] {
      if (BubbleDestroyAnimation* p = praise.get(); p && p->spriteList.size() == static_cast<size_t>(i)) {
        p->spriteList.push_back(SceneArt::Praise(i));
      }
    });
  }

  // Floating scores: a world object from the pool with its number over it in the canvas.
  Ref<Canvas> canvasRef(canvas);
  if (ObjectPool* pool = field.ScoreTextPool.get()) {
    pool->Template = [canvasRef](World& w, Transform* parent) -> GameObject& {
      GameObject& o = w.CreateObject("ScoreText", parent);
      auto& st = o.AddComponent<ScoreText>();
      // The label goes under the canvas and not under the pooled object, which is why UiAttachment
      // has to show, move and destroy it. If the canvas is gone the label gets no parent, and
      // PlaceOver then leaves it alone.
      Transform* into = canvasRef ? &canvasRef->gameObject().transform() : nullptr;
      GameObject& label = ui::Node(w, "ScoreNumber", into, {0, 0}, {90, 40}, {});
      ui::LabelStyle border = ui::TitleText(28);
      border.outline = {0.15f, 0.05f, 0.25f, 1};
      border.outlineWidth = 3.5f;
      // Two texts at the same spot: this one with a thick outline is made first, and the plain one
      // after it lies on top, so the outline does not eat into the digits. Both handles go to
      // ScoreText, because both need the same number.
      Text& back = ui::Label(w, "Border", &label.transform(), "", {90, 40}, {}, border);
      ui::LabelStyle front = ui::TitleText(28);
      front.outlineWidth = 0;
      front.color = {1, 0.95f, 0.5f, 1};
      Text& number = ui::Label(w, "Number", &label.transform(), "", {90, 40}, {}, front);
      st.scoreText = ObjRef(number.gameObject());
      st.scoreTextBorder = ObjRef(back.gameObject());
      o.AddComponent<UiAttachment>().ui = ObjRef(label);
      return o;
    };
  }

  // Above the popups while some are open: the coin balance, so a purchase shows where it goes.
  GameObject& topCanvasObject = world.CreateObject("TopCanvas");
  auto& topCanvas = topCanvasObject.AddComponent<Canvas>();
  topCanvas.renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  topCanvas.order = 500;
  RectTransform::Of(topCanvasObject);
  BuildCoinsWidget(world, &topCanvasObject.transform(), {0.5f, 1}, {0, -44}).GameConfig = config;
  topCanvasObject.SetActive(false);

  // Wiring the screen.
  screen.RunsSceneStart = true;
  // Taking the request resets it, so building this scene again without a new request does not jump
  // to the next level.
  screen.OpensPlayersNextLevel = std::exchange(OpensNextLevelRequest(), false);
  screen.GameConfig = config;
  screen.FreeLivesChecker = Ref<CheckForFreeLives>(lives);
  screen.GameUi = Ref<GameUi>(hud.gameUi);
  screen.LevelGoalsWidget = Ref<LevelGoalsWidget>(hud.goals);
  screen.inGameBoostersWidget = Ref<InGameBoostersWidget>(hud.boosters);
  screen.TopCanvas = ObjRef(topCanvasObject);
  screen.LevelCompletedAnimationTemplate = BuildLevelCompleted;
  Ref<GameUi> uiRef(hud.gameUi);
  // This callback is how the score gets from the play loop to the HUD. It tests its handle, so a
  // score change after the HUD is gone has no effect.
  play.logic->UpdateScore = [uiRef](int score) {
    if (GameUi* g = uiRef.get()) g->UpdateScore(score);
  };
  // The HUD names the level in play.
  if (Transform* label = hudRoot->Find("TopBar/LevelLabel")) {
    auto& name = label->gameObject().AddComponent<LevelLabel>();
    name.screen = Ref<GameScreen>(screen);
  }
  // The colour-blind setting changed from the pause popup's settings shows at once.
  screen.gameObject().AddComponent<ColourMarksFollower>().Shooter = Ref<Shooter>(*play.shooter);
  // The pointers in the returned scene own nothing and may be used only while the world still
  // holds these objects.
  scene.screen = &screen;
  scene.gameUi = hud.gameUi;
  scene.goals = hud.goals;
  scene.boosters = hud.boosters;
  scene.lives = &lives;
  return scene;
}

namespace {

// A null or hidden object gives an empty rectangle. Overlap takes an empty box as touching
// nothing, so a piece that is not shown cannot raise an overlap fault.
Rect ScreenRectOf(const GameObject* o) {
  if (!o || !o->activeInHierarchy()) return {};
  return RectTransform::Of(const_cast<GameObject&>(*o)).ScreenRect();
}

// A world box on screen (pixels from the lower left).
Rect ScreenRectOf(const Camera& camera, Rect world) {
  const Vec3 a = camera.WorldToScreenPoint({world.x, world.y, 0});
  const Vec3 b = camera.WorldToScreenPoint({world.x + world.width, world.y + world.height, 0});
  // The two converted corners are sorted by min and abs, so the width and height come out positive
  // whichever way round the corners land on screen.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The box around every sprite drawn by an object and its children.
Rect SpriteBounds(const GameObject& o) {
  std::vector<SpriteRenderer*> renderers;
  o.GetComponentsInChildren<SpriteRenderer>(renderers);
  bool any = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const SpriteRenderer* r : renderers) {
    if (!r->visible()) continue;
    const Rect b = r->bounds();
    if (b.width <= 0 || b.height <= 0) continue;
    // The first sprite sets the box and later ones widen it. Starting from the zeros instead would
    // stretch the box to the world's origin.
    x0 = any ? std::min(x0, b.x) : b.x;
    y0 = any ? std::min(y0, b.y) : b.y;
    x1 = any ? std::max(x1, b.x + b.width) : b.x + b.width;
    y1 = any ? std::max(y1, b.y + b.height) : b.y + b.height;
    any = true;
  }
  return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

bool Empty(const Rect& r) { return r.width <= 0 || r.height <= 0; }

// Overlap by more than a pixel either way: touching edges are fine.
bool Overlap(const Rect& a, const Rect& b) {
  if (Empty(a) || Empty(b)) return false;
  // The shared width is the smaller right edge minus the larger left edge, and is negative for
  // boxes apart. A box from 0 to 100 and one starting at 99 share 1 pixel, which is allowed;
  // starting at 98 they share 2 and overlap, provided the heights do as well.
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 1 && h > 1;
}

std::string Describe(const Rect& r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
  return text;
}

}  // namespace

// Reads the scene without changing it. Without a world, camera or screen it returns the starting
// values, and a piece that is not found likewise keeps its starting value. The boxes are in screen
// pixels from the lower left, so a larger y is higher up.
HudLayout MeasureHud(const GameScene& scene) {
  HudLayout l;
  World* world = scene.play.world;
  Camera* camera = scene.play.camera;
  if (!world || !camera || !scene.screen) return l;
  l.screen = {static_cast<float>(camera->pixelWidth()), static_cast<float>(camera->pixelHeight())};
  if (GameObject* canvas = scene.screen->Canvas.get()) {
    Transform& c = canvas->transform();
    Transform* hud = c.Find("SafeArea");  // the bars, clear of a notch
    // A canvas without a safe area node is searched directly, so the bars are found in either
    // arrangement.
    if (!hud) hud = &c;
    if (Transform* t = hud->Find("TopBar")) l.topBar = ScreenRectOf(&t->gameObject());
    if (Transform* t = hud->Find("TopBar/PauseButton")) l.pause = ScreenRectOf(&t->gameObject());
    if (Transform* t = hud->Find("BoosterBar")) l.boosterBar = ScreenRectOf(&t->gameObject());
    // Looked up under the canvas itself: the badge follows the shooter and is built outside the
    // safe area, unlike the bars.
    if (Transform* t = c.Find("ShotsBadge")) l.shotsBadge = ScreenRectOf(&t->gameObject());
  }
  if (scene.goals) {
    for (const ObjRef& r : scene.goals->goalWidgets) {
      const GameObject* o = r.get();
      const auto* goal = o ? o->GetComponent<LevelGoalWidget>() : nullptr;
      if (goal && goal->Image) l.goalIcons.push_back(ScreenRectOf(&goal->Image->gameObject()));
    }
  }
  if (ScoreWidget* score = scene.gameUi ? scene.gameUi->ScoreWidget.get() : nullptr) {
    // As drawn: the marker's picture with its transform (the bounce of a star just reached).
    for (ScoreStarWidget* s : {score->star1Image.get(), score->star2Image.get(), score->star3Image.get()}) {
      if (s) l.stars.push_back(ScreenRectOf(s->Image ? &s->Image->gameObject() : &s->gameObject()));
    }
    if (Transform* bar = score->transform().Find("Bar")) l.scoreBar = ScreenRectOf(&bar->gameObject());
  }
  PlayField* field = scene.play.field;
  if (Fox* fox = field ? field->fox.get() : nullptr) {
    if (Transform* body = fox->transform().Find("Body")) l.fox = ScreenRectOf(*camera, SpriteBounds(body->gameObject()));
  }
  if (const Bubble* next = scene.play.bubbles ? scene.play.bubbles->SecondaryBubble() : nullptr) {
    l.nextBubble = ScreenRectOf(*camera, SpriteBounds(next->gameObject()));
  }
  if (const Level* level = field ? field->level().get() : nullptr; level && !level->Tiles.empty()) {
    const float half = field->tileHeight() * 0.5f;
    for (const Bubble* b : level->Tiles[0]) {
      if (!b) continue;
      const Vec3 at = b->transform().position();
      // Both figures keep the highest value found in row 0: the highest upper edge and the highest
      // lower edge, each half a tile from a bubble's centre. Empty slots are skipped.
      l.fieldTop = std::max(l.fieldTop, camera->WorldToScreenPoint(at + Vec3(0, half, 0)).y);
      l.topRowBottom = std::max(l.topRowBottom, camera->WorldToScreenPoint(at - Vec3(0, half, 0)).y);
    }
  }
  if (field && field->leaves()) {
    for (const ObjRef& r : *field->leaves()) {
      const GameObject* leaf = r.get();
      if (!leaf || !leaf->activeInHierarchy()) continue;
      const Rect b = ScreenRectOf(*camera, SpriteBounds(*leaf));
      // Leaves can only raise the top of the field. They do not count for topRowBottom, which
      // stays with the bubbles.
      if (!Empty(b)) l.fieldTop = std::max(l.fieldTop, b.y + b.height);
    }
  }
  return l;
}

// Works on the numbers alone and returns one line per fault, none for a good layout. The top bar
// is required, so an empty box there is a fault; for the other pieces an empty box passes. The
// comparisons allow a difference of one pixel.
std::vector<std::string> LayoutFaults(const HudLayout& l) {
  std::vector<std::string> faults;
  if (Empty(l.topBar) || l.topBar.y + l.topBar.height > l.screen.y + 1 || l.topBar.x < -1 ||
      l.topBar.x + l.topBar.width > l.screen.x + 1) {
    faults.push_back("the top bar " + Describe(l.topBar) + " is not on the screen");
  }
  // Some of the top row (or its leaves) shows below the bar and some is under it.
  if (l.fieldTop > l.topBar.y + 1 && l.topRowBottom < l.topBar.y - 1) {
    // With the bar's lower edge at 800, a row reaching from 760 to 820 is cut by the bar and
    // reported. A row from 810 to 870 lies wholly above that edge and passes.
    faults.push_back("the top row reaches " + std::to_string(static_cast<int>(l.fieldTop)) + ", under the top bar " +
                     Describe(l.topBar));
  }
  for (size_t i = 0; i < l.goalIcons.size(); ++i) {
    if (Overlap(l.pause, l.goalIcons[i])) {
      faults.push_back("the pause button " + Describe(l.pause) + " covers goal " + std::to_string(i + 1) + " " +
                       Describe(l.goalIcons[i]));
    }
  }
  if (Overlap(l.fox, l.nextBubble)) {
    faults.push_back("the fox " + Describe(l.fox) + " covers the next bubble " + Describe(l.nextBubble));
  }
  if (Overlap(l.boosterBar, l.shotsBadge)) {
    faults.push_back("the booster bar " + Describe(l.boosterBar) + " covers the shots counter " + Describe(l.shotsBadge));
  }
  for (size_t i = 0; i < l.stars.size(); ++i) {
    if (!Empty(l.scoreBar) && !Empty(l.stars[i]) &&
        (l.stars[i].x < l.scoreBar.x - 1 || l.stars[i].x + l.stars[i].width > l.scoreBar.x + l.scoreBar.width + 1)) {
      faults.push_back("star " + std::to_string(i + 1) + " " + Describe(l.stars[i]) + " reaches past the score bar " +
                       Describe(l.scoreBar));
    }
    // Starting at i + 1 compares each pair once and no star with itself.
    for (size_t j = i + 1; j < l.stars.size(); ++j) {
      // Only the sideways distance of the centres counts. For stars 26 wide, centres 20 apart give
      // 21 < 26 and a fault; 25 apart gives 26, which is no longer less, and passes.
      const float apart = std::abs(l.stars[j].Center().x - l.stars[i].Center().x);
      if (apart + 1 < std::max(l.stars[i].width, l.stars[j].width)) {
        faults.push_back("stars " + std::to_string(i + 1) + " and " + std::to_string(j + 1) + " overlap " +
                         Describe(l.stars[i]) + " " + Describe(l.stars[j]));
      }
    }
  }
  return faults;
}

// Checks the screen's own controls first, then each popup registered under "Popups/". `run` has to
// advance the game by the given seconds, because popups open and close over time. The popup
// templates must be registered beforehand, and popups that were open at the start are closed along
// the way.
std::vector<std::string> SafeAreaFaults(BaseScreen& screen, const std::function<void(double)>& run) {
  std::vector<std::string> faults;
  if (GameObject* canvas = screen.Canvas.get()) {
    for (const std::string& f : PopupFit::ControlsOutsideSafeArea(*canvas)) faults.push_back("the screen: " + f);
  }
  auto closeAll = [&] {
    // Loading popups count as well, since one still on its way could appear over the next check.
    // The limit of eight rounds ends the loop even when something refuses to close.
    for (int i = 0; i < 8 && (screen.popupCount() > 0 || screen.loadingCount() > 0); ++i) {
      screen.CloseCurrentPopup();
      run(0.4);
    }
  };
  for (const std::string& path : Resources::TemplatePaths("Popups/")) {
    closeAll();
    screen.OpenPopup(path);
    run(0.6);  // opened, its animation done
    for (const ObjRef& r : screen.CurrentPopups) {
      GameObject* o = r.get();
      const Popup* popup = o ? o->GetComponent<Popup>() : nullptr;
      // Compared by path, so a different popup that happens to be open is not reported under this
      // name. A popup that did not open within the 0.6 s adds no fault.
      if (!popup || popup->resourcePath != path) continue;
      for (const std::string& f : PopupFit::ControlsOutsideSafeArea(*o)) faults.push_back(path + ": " + f);
    }
  }
  closeAll();
  return faults;
}

namespace {

// Built in two parts. The stored figures come first and are there in any scene; without a game
// screen and its field the report ends after them. Keys whose source is absent are left out, so a
// reader has to test for a key before using it.
nlohmann::json GameReport(World& world) {
  nlohmann::json g = nlohmann::json::object();
  // Found by the object's name. BuildGameSceneParts adds the screen to the play field's object, so
  // it is that object which must be called GameScreen.
  GameObject* screenObject = world.Find("GameScreen");
  GameScreen* screen = screenObject ? screenObject->GetComponent<GameScreen>() : nullptr;
  PlayField* field = screen ? screen->Field.get() : nullptr;
  g["coins"] = Preferences::GetInt(PK::NumCoins, 0);
  g["lives"] = Preferences::GetInt(PK::NumLives, 0);
  g["lastSelectedLevel"] = Preferences::GetInt(PK::LastSelectedLevel, 0);
  if (DataManager* data = DataManager::Instance) {
    g["nextLevel"] = data->GetNextLevel();
    nlohmann::json stock = nlohmann::json::array();
    for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
      stock.push_back(data->GetBoosterValue(static_cast<PurchasableBoosterBubbleType>(i)));
    }
    g["boosters"] = stock;
  }
  // The stars and best score stored for every shipped level, level 1 first.
  nlohmann::json stars = nlohmann::json::array(), scores = nlohmann::json::array();
  const int lastLevel = FileUtils::LastShippedLevel();
  for (int n = 1; n <= lastLevel; ++n) {
    // Entry n - 1 of both arrays belongs to level n. A level with nothing stored still adds a 0,
    // which keeps the positions right.
    stars.push_back(Preferences::GetInt(PK::LevelStarsKey(n), 0));
    scores.push_back(Preferences::GetInt(PK::LevelScoreKey(n), 0));
  }
  g["levelStars"] = stars;
  g["levelScores"] = scores;
  if (!screen || !field) return g;
  if (const LevelInfo* info = screen->levelInfo().get()) {
    g["level"] = info->Number;
    g["stars"] = Preferences::GetInt(PK::LevelStarsKey(info->Number), 0);
    g["bestScore"] = Preferences::GetInt(PK::LevelScoreKey(info->Number), 0);
  }
  if (GameLogic* logic = field->GameLogic.get()) {
    g["score"] = logic->GameState.Score;
    g["started"] = logic->GameStarted;
    g["won"] = logic->GameWon;
    g["lost"] = logic->GameLost;
  }
  if (PlayerBubbles* pb = field->PlayerBubbles.get()) {
    g["shotsLeft"] = pb->NumBubblesLeft;
    g["endSequence"] = pb->IsPlayingEndGameSequence();
  }
  g["canShoot"] = screen->CanPlayerShoot();
  {
    // Whether the field's bubbles show the colour-blind symbols (the setting, as drawn).
    bool marked = BubbleTemplates::ColourMarksShown();
    std::vector<ColorBubble*> shown;
    for (GameObject* root : world.roots()) root->GetComponentsInChildren(shown);
    for (ColorBubble* b : shown) {
      Transform& t = b->gameObject().transform();
      auto* visual = t.childCount() > 0 ? t.GetChild(0).gameObject().GetComponent<SpriteRenderer>() : nullptr;
      // Starts from the setting, and a single bubble drawn with another texture turns the answer
      // to false, so true means that the setting is on and no visible bubble lags behind. With no
      // bubbles to look at, the setting itself is reported.
      if (visual && visual->sprite.texture != BubbleTemplates::ColorSprite(b->Type).texture) marked = false;
    }
    g["colourMarks"] = marked;
  }
  // The field as a finger sees it: every grid bubble's centre and radius in screen pixels
  // (top-left origin, like the channel's taps), its slot and its colour ("" for others).
  Camera* camera = Camera::main(world);
  const float h = static_cast<float>(world.GetSubsystem<RenderSystem>().screenHeight());
  // Uses the camera without a test, so both blocks that call it check the camera first.
  auto toScreen = [&](Vec3 p) {
    Vec3 sp = camera->WorldToScreenPoint(p);
    // The camera measures y from the bottom, so it is turned over: on a screen 960 high, 200 from
    // the bottom becomes 760 from the top. Multiplying by 10, rounding and dividing again keeps
    // one decimal, 123.46 becoming 123.5.
    return nlohmann::json::array({std::round(sp.x * 10) / 10, std::round((h - sp.y) * 10) / 10});
  };
  auto colourOf = [](const Bubble* b) -> std::string {
    const ColorBubble* c = b ? b->AsColor() : nullptr;
    return c ? std::string(ToString(c->Type)) : std::string();
  };
  if (const Level* level = field->level().get(); level && camera) {
    // Half a tile's width in pixels: at 80 pixels per unit and a tile 0.75 wide the radius is 30.
    const float radius = camera->pixelsPerUnit() * field->tileWidth() * 0.5f;
    g["bubbleRadius"] = std::round(radius * 10) / 10;
    nlohmann::json grid = nlohmann::json::array();
    for (int r = 0; r < level->Rows; ++r) {
      for (int c = 0; c < level->WidthOfRow(r); ++c) {
        const Bubble* b = level->GetTile(r, c);
        // A bubble being destroyed may still sit in its slot, but is reported as gone, like an
        // empty slot.
        if (!b || b->IsBeingDestroyed) continue;
        grid.push_back({{"row", r}, {"column", c}, {"at", toScreen(b->transform().position())}, {"color", colourOf(b)}});
      }
    }
    g["grid"] = grid;
  }
  // What is left to collect, per goal counter: the colour ("" for fish and leaves) and the count.
  if (LevelGoalsWidget* goals = screen->LevelGoalsWidget.get()) {
    nlohmann::json list = nlohmann::json::array();
    for (const ObjRef& r : goals->goalWidgets) {
      GameObject* o = r.get();
      if (!o) continue;
      std::string colour;
      if (auto* b = o->GetComponent<CollectBubblesGoalWidget>()) colour = std::string(ToString(b->colorBubbleType));
      // Looked up by the base type, which the three goal kinds share, so fish and leaves are
      // listed too, with the empty colour.
      if (auto* w = o->GetComponent<LevelGoalWidget>()) list.push_back({{"color", colour}, {"remaining", w->remaining()}});
    }
    g["goals"] = list;
  }
  if (PlayerBubbles* pb = field->PlayerBubbles.get(); pb && camera) {
    g["current"] = colourOf(pb->CurrentBubble());
    g["next"] = colourOf(pb->SecondaryBubble());
    if (Shooter* shooter = field->Shooter.get()) g["shooter"] = toScreen(shooter->transform().position());
  }
  g["inputLocked"] = screen->IsInputLocked();
  // Present only while the win popup is the topmost one; its absence says nothing about whether
  // the level was won.
  if (auto* win = screen->TopPopup<WinPopup>()) g["winStars"] = win->stars();
  return g;
}

}  // namespace

// The popup templates are registered once per run of the program, so the first call's `leaveScene`
// is the one they keep. The scene and the two report providers are registered on each call. The
// providers capture nothing and search the world they are given, so they hold no pointer into a
// scene that has been left.
void RegisterGameScene(World& world, const std::string& leaveScene) {
  static bool templatesRegistered = false;
  if (!templatesRegistered) {
    templatesRegistered = true;
    RegisterPopupTemplates(leaveScene);
  }
  world.RegisterScene(kGameSceneName, BuildGameScene);
  Automation::AddProvider("popups", [](World& w, nlohmann::json& s) {
    nlohmann::json list = nlohmann::json::array();
    if (BaseScreen* screen = BaseScreen::Current(w)) {
      for (const ObjRef& r : screen->CurrentPopups) {
        if (GameObject* o = r.get()) {
          if (auto* p = o->GetComponent<Popup>()) list.push_back(p->resourcePath);
        }
      }
    }
    s["popups"] = list;
  });
  Automation::AddProvider("game", [](World& w, nlohmann::json& s) { s["game"] = GameReport(w); });
}

}  // namespace bg
