#include "app/game_scene.h"

#include <cmath>
#include <memory>
#include <utility>

#include "account/data_manager.h"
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
  Camera* camera = Camera::main(canvas.world());
  if (!camera) return {};
  Vec3 s = camera->WorldToScreenPoint(world);
  return Vec2{s.x, s.y} / canvas.scaleFactor();
}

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
  ObjRef ui;
  Vec2 offset;

 protected:
  void OnEnable() override {
    if (GameObject* o = ui.get()) {
      o->SetActive(true);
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
  Connection pressed;
};

// "Level 7" over the score, following restarts and next levels.
class LevelLabel final : public Component {
 public:
  Ref<GameScreen> screen;

 protected:
  void LateUpdate() override {
    GameScreen* s = screen.get();
    const LevelInfo* info = s ? s->levelInfo().get() : nullptr;
    const int n = info ? info->Number : 0;
    if (n == shown_) return;
    shown_ = n;
    if (auto* t = gameObject().GetComponent<Text>()) t->text = "Level " + std::to_string(n);
  }

 private:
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
    if (full == pulsing_) return;
    pulsing_ = full;
    Tweens::Kill(gameObject());
    gameObject().transform().localScale = Vec3::One();
    if (GameObject* g = glow.get()) g->SetActive(full);
    if (full) ui::Pulse(gameObject(), 1.12f, 0.6f);
  }

 private:
  bool pulsing_ = false;
};

std::shared_ptr<AnimatorController> FoxController() {
  auto c = std::make_shared<AnimatorController>();
  auto idle = std::make_shared<AnimationClip>();
  idle->name = "Idle";
  idle->length = 2;
  idle->loop = true;
  idle->sampleRate = 12;  // a slow breath of a few pixels: a dozen poses a second look as smooth
  idle->tracks.push_back({"Body", AnimatedProperty::PositionY,
                          AnimationCurve({{0, 0, 0, 0}, {1, 0.05f, 0, 0}, {2, 0, 0, 0}}), {}});
  idle->tracks.push_back({"Body", AnimatedProperty::ScaleY,
                          AnimationCurve({{0, 1, 0, 0}, {1, 1.03f, 0, 0}, {2, 1, 0, 0}}), {}});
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
  GameUi* gameUi = nullptr;
  LevelGoalsWidget* goals = nullptr;
  InGameBoostersWidget* boosters = nullptr;
};

GameObject& GoalCounter(World& world, Transform* parent, int kind) {
  GameObject& o = ui::Node(world, "GoalCounter", parent, {0.5f, 0.5f}, {72, 86}, {});
  LevelGoalWidget* widget = nullptr;
  if (kind == 0) widget = &o.AddComponent<CollectBubblesGoalWidget>();
  if (kind == 1) widget = &o.AddComponent<CollectCollectablesGoalWidget>();
  if (kind == 2) widget = &o.AddComponent<CollectLeavesGoalWidget>();
  GameObject& icon = ui::Node(world, "Icon", &o.transform(), {0.5f, 0.5f}, {54, 54}, {0, 12});
  widget->Image = Ref<Image>(ui::AddImage(icon, UiArt::Bubble(ColorBubbleType::Blue)));
  ui::LabelStyle style = ui::TitleText(26);
  style.outline = {0.1f, 0.05f, 0.2f, 1};
  widget->Text = Ref<Text>(ui::Label(world, "Amount", &o.transform(), "0", {72, 32}, {0, -28}, style));
  GameObject& tick = ui::Node(world, "Tick", &o.transform(), {0.5f, 0.5f}, {34, 34}, {22, -4});
  ui::AddImage(tick, UiArt::Tick());
  tick.SetActive(false);
  widget->TickImage = ObjRef(tick);
  return o;
}

Hud BuildHud(World& world, GameScreen& screen, Transform* canvas) {
  Hud hud;
  // The top bar: score and stars on the left, goals on the right, pause in the corner.
  GameObject& top = ui::Node(world, "TopBar", canvas, {0.5f, 1}, {530, 132}, {0, -70});
  ui::AddImage(top, UiArt::DarkPill(), Color{1, 1, 1, 0.95f}, true).raycastTarget = true;
  Transform* t = &top.transform();

  ui::LabelStyle small = ui::TitleText(20);
  small.outline = {0, 0, 0, 0.4f};
  small.alignment = TextAnchor::MiddleLeft;
  Text& levelLabel = ui::Label(world, "LevelLabel", t, "Level", {160, 30}, {-175, 42}, small);
  (void)levelLabel;

  GameObject& scoreObject = ui::Node(world, "ScoreWidget", t, {0.5f, 0.5f}, {330, 60}, {-75, -18});
  auto& score = scoreObject.AddComponent<ScoreWidget>();
  ui::LabelStyle scoreStyle = ui::TitleText(30);
  scoreStyle.color = {1, 0.9f, 0.35f, 1};
  scoreStyle.outline = {0.3f, 0.12f, 0.02f, 1};
  scoreStyle.alignment = TextAnchor::MiddleLeft;
  score.scoreText = Ref<Text>(ui::Label(world, "Score", t, "0", {160, 40}, {-175, 12}, scoreStyle));
  GameObject& bar = ui::Node(world, "Bar", &scoreObject.transform(), {0.5f, 0.5f}, {330, 26}, {0, -8});
  ui::AddImage(bar, UiArt::BarBack(), Color::White(), true);
  GameObject& fill = ui::Node(world, "Fill", &bar.transform(), {0.5f, 0.5f}, {318, 16}, {});
  Image& fillImage = ui::AddImage(fill, UiArt::BarFill());
  fillImage.type = ImageType::Filled;
  fillImage.fillMethod = FillMethod::Horizontal;
  fillImage.fillAmount = 0;
  score.progressBarImage = Ref<Image>(fillImage);
  // The stars sit on the bar (placed along it by the widget); the fill's box is 330 wide.
  RectTransform::Of(fill).sizeDelta = {330, 16};
  Ref<ScoreStarWidget>* stars[] = {&score.star1Image, &score.star2Image, &score.star3Image};
  ObjRef* sparkles[] = {&score.star1Particles, &score.star2Particles, &score.star3Particles};
  for (int i = 0; i < 3; ++i) {
    GameObject& s = ui::Node(world, "Star" + std::to_string(i + 1), &fill.transform(), {0.5f, 0.5f}, {42, 42}, {});
    Image& image = ui::AddImage(s, UiArt::StarOff());
    auto& anim = s.AddComponent<UiAnimator>();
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

  GameObject& goalsObject = ui::Node(world, "Goals", t, {0.5f, 0.5f}, {200, 90}, {160, 0});
  auto& goals = goalsObject.AddComponent<LevelGoalsWidget>();
  goals.spacing = 76;
  goals.CollectBubblesGoalTemplate = [](World& w, Transform* p) -> GameObject& { return GoalCounter(w, p, 0); };
  goals.CollectCollectablesGoalTemplate = [](World& w, Transform* p) -> GameObject& { return GoalCounter(w, p, 1); };
  goals.CollectLeavesGoalTemplate = [](World& w, Transform* p) -> GameObject& { return GoalCounter(w, p, 2); };
  for (int i = 0; i < kNumColorBubbleTypes; ++i) goals.BubbleSprites.push_back(UiArt::Bubble(static_cast<ColorBubbleType>(i)));
  goals.CollectableSprites = {UiArt::Fish()};
  goals.LeafSprite = UiArt::Leaf();
  hud.goals = &goals;

  Ref<GameScreen> screenRef(screen);
  AnimatedButton& pause = ui::RoundButton(world, "PauseButton", canvas, ButtonStyle::Orange, UiArt::IconPause(), {-42, -44}, 60, {1, 1});
  pause.onClick.AddListener([screenRef] {
    if (GameScreen* s = screenRef.get()) s->OnPauseButtonPressed();
  });
  (void)levelLabel;

  // A star flies up from the field to each star the score reaches.
  GameObject& starFlights = ui::Fill(world, "StarFlight", canvas);
  GameObject& starFrom = ui::Node(world, "StarFlightStart", &starFlights.transform(), {0.5f, 0.5f}, {10, 10}, {0, 80});
  auto& starFlight = starFlights.AddComponent<MoveToTargetAnimation>();
  starFlight.ApplyProfile(FlightProfileNamed("star"));
  starFlight.initialPosRef = ObjRef(starFrom);
  starFlight.coinObject = FlyingPicture(UiArt::Star(), {46, 46}, /*glow=*/true);
  score.moveToTargetAnimation = Ref<MoveToTargetAnimation>(starFlight);

  // The booster bar along the bottom.
  GameObject& barObject = ui::Node(world, "BoosterBar", canvas, {0.5f, 0}, {520, 76}, {0, 38});
  auto& boosters = barObject.AddComponent<InGameBoostersWidget>();
  boosters.gameScreen = screenRef;
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    const auto type = static_cast<PurchasableBoosterBubbleType>(i);
    boosters.boosterSprites.push_back(UiArt::Booster(type));
    GameObject& b = ui::Node(world, std::string("Booster") + std::string(ToString(type)), &barObject.transform(),
                             {0.5f, 0.5f}, {66, 66}, {(static_cast<float>(i) - 2) * 100, 0});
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
    boosters.buttons.push_back(ref);
  }
  hud.boosters = &boosters;
  return hud;
}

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

int LevelToOpen() {
  int next = DataManager::Instance ? DataManager::Instance->GetNextLevel() : 1;
  if (next < 1) next = 1;
  const int playable = GameScreen::PlayableLevel(next);
  return playable > 0 ? playable : next;
}

namespace {
bool& OpensNextLevelRequest() {
  static bool request = false;
  return request;
}
}  // namespace

void SetGameSceneOpensNextLevel(bool opensNextLevel) { OpensNextLevelRequest() = opensNextLevel; }

void BuildGameScene(World& world) { BuildGameSceneParts(world); }

GameScene BuildGameSceneParts(World& world) {
  GameScene scene;
  scene.play = PlayScene::Build(world, SharedConfiguration(world));
  PlayScene& play = scene.play;
  PlayField& field = *play.field;
  const GameConfiguration* config = play.config.get();

  World::BuildScope scope(world);
  GameScreen& screen = field.gameObject().AddComponent<GameScreen>();
  screen.Field = &field;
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

  // The shooter's ring, the fox and its paws.
  if (GameObject* pivot = play.bubbles->primaryBubblePivot.get()) {
    GameObject& ring = world.CreateObject("ShooterRing", &pivot->transform());
    ring.AddComponent<SpriteRenderer>(SceneArt::ShooterRing()).order = -1;
  }
  if (Fox* fox = field.fox.get()) {
    GameObject& f = fox->gameObject();
    auto& anchor = f.AddComponent<ScreenAnchor>();
    anchor.ScreenFraction = {0.1f, PlayScene::PivotHeightFraction};
    anchor.WorldOffset = {0, -0.1f};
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
  if (BubbleTemplates::ColourMarksShown()) {
    play.shooter->MarkedDot = [](ColorBubbleType type) { return SceneArt::MarkedDot(type); };
  }

  // The energy orb and the swap icon are UI: taps on them are told apart from aims.
  GameObject* worldOrb = play.bubbles->EnergyOrb.get();
  GameObject& orb = ui::Node(world, "EnergyOrb", c, {0, 0}, {84, 84}, {});
  Image& orbHit = ui::AddImage(orb, SceneArt::OrbGlass());
  orbHit.raycastTarget = true;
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
  play.bubbles->EnergyOrb = ObjRef(orb);
  play.bubbles->EnergyOrbFill = ObjRef(orbFill);
  play.input->energyOrb = ObjRef(orb);

  GameObject* worldSwap = play.bubbles->SwapBubblesIcon.get();
  GameObject& swap = ui::Node(world, "SwapBubblesIcon", c, {0, 0}, {52, 52}, {});
  ui::AddImage(swap, SceneArt::SwapIcon()).raycastTarget = true;
  ui::AddPressAnimation(swap);
  swap.AddComponent<SwapIconPress>().pressed = play.bubbles->SwapPressed.Connect([&swap] {
    if (auto* animator = swap.GetComponent<UiAnimator>()) animator->SetTrigger("Pressed");
  });
  swap.AddComponent<UiFollow>().target = worldSwap ? ObjRef(*worldSwap) : ObjRef();
  play.bubbles->SwapBubblesIcon = ObjRef(swap);
  play.input->swapBubblesIcon = ObjRef(swap);

  // Shots left, under the shooter.
  if (GameObject* pivot = play.bubbles->primaryBubblePivot.get()) {
    GameObject& badge = ui::Node(world, "ShotsBadge", c, {0, 0}, {64, 34}, {});
    ui::AddImage(badge, SceneArt::ShotsBadge(), Color::White(), true);
    auto& follow = badge.AddComponent<UiFollow>();
    follow.target = ObjRef(*pivot);
    follow.offset = {0, -50};
    Text& shots = ui::Label(world, "NumBubbles", &badge.transform(), "0", {60, 32}, {0, 1}, ui::TitleText(22));
    play.bubbles->numBubblesText = ObjRef(shots.gameObject());
  }

  // The bars keep clear of a notch and a home bar.
  GameObject& safe = ui::Fill(world, "SafeArea", c);
  RectTransform::Of(safe).insideSafeArea = true;
  Hud hud = BuildHud(world, screen, &safe.transform());

  // The praise banner.
  GameObject& praise = ui::Node(world, "PraiseBanner", c, {0.5f, 0.5f}, {500, 110}, {0, 40});
  Image& praiseImage = ui::AddImage(praise, Sprite{});
  praiseImage.color.a = 0;
  praise.AddComponent<Animator>().controller = PraiseController();
  play.praise->currentSprite = ObjRef(praise);
  play.praise->textAnimator = ObjRef(praise);
  // The words are painted after the first frame (the banner shows only after a shot).
  auto& later = praise.AddComponent<ArtAfterFirstFrame>();
  for (int i = 0; i < 5; ++i) {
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
      Transform* into = canvasRef ? &canvasRef->gameObject().transform() : nullptr;
      GameObject& label = ui::Node(w, "ScoreNumber", into, {0, 0}, {90, 40}, {});
      ui::LabelStyle border = ui::TitleText(28);
      border.outline = {0.15f, 0.05f, 0.25f, 1};
      border.outlineWidth = 3.5f;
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
  screen.OpensPlayersNextLevel = std::exchange(OpensNextLevelRequest(), false);
  screen.GameConfig = config;
  screen.FreeLivesChecker = Ref<CheckForFreeLives>(lives);
  screen.GameUi = Ref<GameUi>(hud.gameUi);
  screen.LevelGoalsWidget = Ref<LevelGoalsWidget>(hud.goals);
  screen.inGameBoostersWidget = Ref<InGameBoostersWidget>(hud.boosters);
  screen.TopCanvas = ObjRef(topCanvasObject);
  screen.LevelCompletedAnimationTemplate = BuildLevelCompleted;
  Ref<GameUi> uiRef(hud.gameUi);
  play.logic->UpdateScore = [uiRef](int score) {
    if (GameUi* g = uiRef.get()) g->UpdateScore(score);
  };
  // The HUD names the level in play.
  if (Transform* label = canvasObject.transform().Find("TopBar/LevelLabel")) {
    auto& name = label->gameObject().AddComponent<LevelLabel>();
    name.screen = Ref<GameScreen>(screen);
  }
  scene.screen = &screen;
  scene.gameUi = hud.gameUi;
  scene.goals = hud.goals;
  scene.boosters = hud.boosters;
  scene.lives = &lives;
  return scene;
}

namespace {

nlohmann::json GameReport(World& world) {
  nlohmann::json g = nlohmann::json::object();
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
  // The field as a finger sees it: every grid bubble's centre and radius in screen pixels
  // (top-left origin, like the channel's taps), its slot and its colour ("" for others).
  Camera* camera = Camera::main(world);
  const float h = static_cast<float>(world.GetSubsystem<RenderSystem>().screenHeight());
  auto toScreen = [&](Vec3 p) {
    Vec3 sp = camera->WorldToScreenPoint(p);
    return nlohmann::json::array({std::round(sp.x * 10) / 10, std::round((h - sp.y) * 10) / 10});
  };
  auto colourOf = [](const Bubble* b) -> std::string {
    const ColorBubble* c = b ? b->AsColor() : nullptr;
    return c ? std::string(ToString(c->Type)) : std::string();
  };
  if (const Level* level = field->level().get(); level && camera) {
    const float radius = camera->pixelsPerUnit() * field->tileWidth() * 0.5f;
    g["bubbleRadius"] = std::round(radius * 10) / 10;
    nlohmann::json grid = nlohmann::json::array();
    for (int r = 0; r < level->Rows; ++r) {
      for (int c = 0; c < level->WidthOfRow(r); ++c) {
        const Bubble* b = level->GetTile(r, c);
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
  if (auto* win = screen->TopPopup<WinPopup>()) g["winStars"] = win->stars();
  return g;
}

}  // namespace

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
