/*
 * Builds the objects of the play loop, ties them together, and keeps screen-bound pieces in place
 * as the camera changes. Build creates the camera, field, pools, logic, queue, shooter and walls
 * before it fills in their references, because many of them point at each other. The PlayScene it
 * returns holds plain pointers to these objects, which live with the world. PlaceUnderBars can
 * then shift the shooter's pieces, and StartLevel loads a level and starts it. ScreenAnchor
 * compares the camera with the view it last used and moves its object only on a difference.
 */
#include "play/play_scene.h"

#include "account/data_manager.h"
#include "level/bubble_factory.h"
#include "level/bubble_pool.h"
#include "level/bubble_templates.h"
#include "level/covers.h"
#include "level/object_pool.h"
#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/layers.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "play/bubble_destroy_animation.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "play/input_detector.h"
#include "play/particles.h"
#include "play/play_field.h"
#include "play/player_bubbles.h"
#include "play/replay_recorder.h"
#include "play/score_text.h"
#include "play/shooter.h"
#include "play/top_bound.h"

namespace bg {

namespace {

constexpr float WallThickness = 1.f;
constexpr float WallHeight = 2000.f;  // any aim that misses every bubble meets a wall
constexpr int ScoreTextPoolSize = 24;

// Holds the tuning record for the components that point at it.
class PlaySceneConfig final : public Component {
 public:
  std::shared_ptr<GameConfiguration> Config;
};

GameObject& Anchored(World& w, const char* name, Vec2 fraction, Vec2 offset) {
  GameObject& o = w.CreateObject(name);
  auto& a = o.AddComponent<ScreenAnchor>();
  a.ScreenFraction = fraction;
  a.WorldOffset = offset;
  return o;
}

}  // namespace

void ScreenAnchor::LateUpdate() {
  // Cheap while nothing changed: the camera is looked up again only once it went away.
  Camera* camera = camera_.get();
  if (!camera) camera = Camera::main(world());
  if (!camera) return;
  // At frame 40, 40 & 31 is 8 and a still camera ends the work here; at frame 64 it is 0 and the
  // checks below run too. A resize alone can therefore show up to 31 frames late, while a camera
  // move or zoom is followed in the same frame.
  if (camera->orthographicSize == lastSize_ && camera->transform().position() == lastCamera_ &&
      (world().time.frameCount & 31) != 0) {
    return;  // the screen size is checked every 32 frames
  }
  const auto& rs = world().GetSubsystem<RenderSystem>();
  // Exact float comparison is enough: the stored values are copies of what Apply read, not results
  // of a calculation.
  if (camera->orthographicSize == lastSize_ && camera->transform().position() == lastCamera_ &&
      camera->pixelWidth() == lastWidth_ && camera->pixelHeight() == lastHeight_ &&
      rs.safeInsetTop() == lastInsetTop_ && rs.safeInsetBottom() == lastInsetBottom_) {
    return;
  }
  Apply();
}

// Records the view before placing the object, so the next LateUpdate can tell whether anything
// moved. Without a main camera nothing is recorded and a later frame tries again.
void ScreenAnchor::Apply() {
  Camera* camera = Camera::main(world());
  if (!camera) return;
  camera_ = camera;
  lastSize_ = camera->orthographicSize;
  lastCamera_ = camera->transform().position();
  lastWidth_ = camera->pixelWidth();
  lastHeight_ = camera->pixelHeight();
  // Heights are fractions of the safe area: a phone's home bar lifts the shooter with the bars.
  const auto& rs = world().GetSubsystem<RenderSystem>();
  lastInsetTop_ = rs.safeInsetTop();
  lastInsetBottom_ = rs.safeInsetBottom();
  // Screen y counts from the bottom. With 2000 pixels, insets of 100 above and 60 below and a
  // fraction of 0.13, the safe height is 1840 and the object sits at 60 + 239.2 = 299.2 pixels.
  const float safeHeight = static_cast<float>(camera->pixelHeight()) - lastInsetTop_ - lastInsetBottom_;
  Vec3 p = camera->ScreenToWorldPoint(Vec3(ScreenFraction.x * static_cast<float>(camera->pixelWidth()),
                                           lastInsetBottom_ + ScreenFraction.y * safeHeight, 0));
  // Only x and y come from the camera; the object keeps its own depth.
  Vec3 now = transform().position();
  Vec3 want(p.x + WorldOffset.x, p.y + WorldOffset.y, now.z);
  if (!(now == want)) transform().SetPosition(want);
}

PlayScene PlayScene::Build(World& world, std::shared_ptr<GameConfiguration> config, bool withDataManager) {
  PlayScene s;
  s.world = &world;
  s.config = config ? std::move(config) : std::make_shared<GameConfiguration>(LoadGameConfiguration());
  World::BuildScope scope(world);

  GameObject& holder = world.CreateObject("PlaySceneConfig");
  // GameLogic gets a raw pointer to this record, so the holder object keeps it alive even after
  // the returned PlayScene is gone.
  holder.AddComponent<PlaySceneConfig>().Config = s.config;

  // An existing DataManager is reused whatever the flag says. With the flag off and none around,
  // `data` stays null.
  if (withDataManager && !DataManager::Instance) {
    GameObject& dm = world.CreateObject("DataManager");
    s.data = &dm.AddComponent<DataManager>(*s.config);
  } else {
    s.data = DataManager::Instance;
  }

  // The camera comes before the anchored pieces, because ScreenAnchor::Apply gives up when there
  // is no main camera.
  GameObject& cam = world.CreateObject("Main Camera");
  s.camera = &cam.AddComponent<Camera>();

  // The touch dispatcher first: it must see a new press before the shooter does.
  GameObject& inputObject = world.CreateObject("InputDetector");
  s.input = &inputObject.AddComponent<InputDetector>();

  // The game screen and its pools.
  GameObject& screenObject = world.CreateObject("GameScreen");
  s.field = &screenObject.AddComponent<PlayField>();
  BubbleTemplates::Pools pools = BubbleTemplates::BuildPools(world, &screenObject.transform());
  GameObject& factoryObject = world.CreateObject("BubbleFactory", &screenObject.transform());
  auto& factory = factoryObject.AddComponent<BubbleFactory>();
  factory.BubblePool = pools.bubblePool;
  GameObject& scoreTexts = world.CreateObject("ScoreTextPool", &screenObject.transform());
  auto& scorePool = scoreTexts.AddComponent<ObjectPool>();
  scorePool.InitialSize = ScoreTextPoolSize;
  scorePool.Template = [](World& w, Transform* parent) -> GameObject& {
    GameObject& o = w.CreateObject("ScoreText", parent);
    o.AddComponent<ScoreText>();
    return o;
  };

  GameObject& logicObject = world.CreateObject("GameLogic");
  s.logic = &logicObject.AddComponent<GameLogic>();
  GameObject& scrollObject = world.CreateObject("GameScroll");
  s.scroll = &scrollObject.AddComponent<GameScroll>();
  GameObject& bubblesObject = world.CreateObject("PlayerBubbles");
  s.bubbles = &bubblesObject.AddComponent<PlayerBubbles>();
  GameObject& shooterObject = world.CreateObject("Shooter");
  s.shooter = &shooterObject.AddComponent<Shooter>();
  GameObject& praiseObject = world.CreateObject("BubbleDestroyAnimation");
  s.praise = &praiseObject.AddComponent<BubbleDestroyAnimation>();
  GameObject& sparksObject = world.CreateObject("Particles");
  auto& sparks = sparksObject.AddComponent<ParticleField>();
  s.particles = &sparks;
  auto& trail = sparksObject.AddComponent<ShotTrail>();
  GameObject& foxObject = world.CreateObject("Fox");
  auto& fox = foxObject.AddComponent<Fox>();

  // The pieces by the shooter, placed from the camera.
  const Vec2 pivotFraction{0.5f, PivotHeightFraction};
  // The pivots, the icon and the orb share one screen fraction and differ only by world offsets,
  // so their spacing in world units holds at any camera size.
  GameObject& primaryPivot = Anchored(world, "PrimaryBubblePivot", pivotFraction, {});
  GameObject& secondaryPivot = Anchored(world, "SecondaryBubblePivot", pivotFraction, SecondaryOffset);
  GameObject& swapIcon = Anchored(world, "SwapBubblesIcon", pivotFraction, SwapIconOffset);
  swapIcon.AddComponent<CircleCollider2D>().SetRadius(0.4f);
  GameObject& orb = Anchored(world, "EnergyOrb", pivotFraction, EnergyOrbOffset);
  orb.AddComponent<CircleCollider2D>().SetRadius(0.6f);

  // The side walls the aim meets, and the line that stops a shot above the top row.
  for (int side = 0; side < 2; ++side) {
    // Each wall is centred half its thickness outside the screen edge, which puts its inner face
    // on the edge: the left one reaches from 1 unit outside to the edge itself.
    GameObject& wall = Anchored(world, side == 0 ? "LeftWall" : "RightWall", {side == 0 ? 0.f : 1.f, 0.5f},
                                {side == 0 ? -WallThickness * 0.5f : WallThickness * 0.5f, 0});
    wall.layer = Layers::NameToLayer("Wall");
    wall.AddComponent<BoxCollider2D>().SetSize({WallThickness, WallHeight});
  }
  GameObject& topObject = world.CreateObject("TopBound");
  // On the wall layer: an aim up a column with no bubble left in it meets the top boundary,
  // so it is still recorded.
  topObject.layer = Layers::NameToLayer("Wall");
  // Unlike the side walls, this object has no ScreenAnchor, so nothing here makes it follow the
  // camera.
  topObject.AddComponent<BoxCollider2D>().SetSize({200.f, 1.f});
  s.top = &topObject.AddComponent<TopBound>();

  // Wiring.
  PlayField& screen = *s.field;
  screen.BubbleFactory = &factory;
  screen.BubblePool = pools.bubblePool;
  screen.FxPool = pools.fxPool;
  screen.ScoreTextPool = &scorePool;
  screen.TopLineTemplate = BubbleTemplates::TopLine();
  screen.GameLogic = s.logic;
  screen.GameScroll = s.scroll;
  screen.Shooter = s.shooter;
  screen.PlayerBubbles = s.bubbles;
  screen.fox = &fox;

  factory.GameLogic = s.logic;
  DressPopEffects(*pools.fxPool, sparks, screen);
  trail.field = &sparks;
  trail.playerBubbles = s.bubbles;
  s.praise->sparks = &sparks;

  GameLogic& logic = *s.logic;
  logic.gameConfig = s.config.get();
  logic.playField = &screen;
  logic.gameScroll = s.scroll;
  logic.playerBubbles = s.bubbles;
  logic.bubbleFactory = &factory;
  logic.fxPool = pools.fxPool;
  logic.scoreTextPool = &scorePool;
  logic.bubbleDestroyAnimation = s.praise;

  s.scroll->playField = &screen;

  PlayerBubbles& pb = *s.bubbles;
  pb.PlayField = &screen;
  pb.GameLogic = s.logic;
  pb.BubblePool = pools.bubblePool;
  pb.BubbleFactory = &factory;
  pb.Shooter = s.shooter;
  pb.EnergyOrb = &orb;
  pb.SwapBubblesIcon = &swapIcon;
  pb.Fox = &fox;
  pb.primaryBubblePivot = &primaryPivot;
  pb.secondaryBubblePivot = &secondaryPivot;

  Shooter& shooter = *s.shooter;
  shooter.PlayField = &screen;
  shooter.PlayerBubbles = s.bubbles;
  shooter.PrimaryBubblePivot = &primaryPivot;

  InputDetector& input = *s.input;
  input.playField = &screen;
  input.playerBubbles = s.bubbles;
  input.shooter = s.shooter;
  input.swapBubblesIcon = &swapIcon;
  input.energyOrb = &orb;

  s.top->playField = &screen;
  s.top->GameLogic = s.logic;

  // Without a replay folder `recorder` stays null. Attach comes last because it is handed the
  // field, the queue and the logic, which are wired by now.
  if (!ReplayRecorder::Directory().empty()) {
    s.recorder = &screen.gameObject().AddComponent<ReplayRecorder>();
    s.recorder->Folder = ReplayRecorder::Directory();
    s.recorder->Attach(screen, *s.bubbles, *s.logic);
  }
  return s;
}

// Finds the anchors through the references that Build stored in the queue. Apply has to be called
// here: LateUpdate compares only the camera and the screen, so it would not notice a changed
// fraction.
void PlayScene::PlaceUnderBars(float shooterHeight, float topBarBottom) {
  if (!bubbles || !scroll || !camera) return;
  for (const ObjRef& piece : {bubbles->primaryBubblePivot, bubbles->secondaryBubblePivot, bubbles->SwapBubblesIcon,
                              bubbles->EnergyOrb}) {
    if (auto* anchor = piece ? piece->GetComponent<ScreenAnchor>() : nullptr) {
      anchor->ScreenFraction.y = shooterHeight;
      anchor->Apply();
    }
  }
  // The height is captured by value because the scroll may ask for it after this call has
  // returned.
  scroll->EndViewAtTopBar(*camera, [topBarBottom] { return topBarBottom; });
}

// Needs a scene made by Build, since `field` and `logic` are used unchecked. The level is built
// first, then the top row settles, and only then does the game start; a level that fails to load
// leaves the logic unstarted.
bool PlayScene::StartLevel(int levelNumber) {
  if (!field->InitializeLevel(levelNumber)) return false;
  // Under the game's bars the top row comes down below the top bar, as the game screen has it.
  if (scroll && scroll->TopBarBottom()) scroll->SettleTopRow();
  logic->StartGame();
  return true;
}

}  // namespace bg
