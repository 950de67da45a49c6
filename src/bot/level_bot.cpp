/*
 * Plays a level in a headless copy of the game and notes the result in a BotRun. Each turn
 * captures the colliders and a model of the grid, traces a table of aims to their landing slots,
 * has the decision code rate them, and then swaps, calls the energy bubble or shoots through
 * simulated touches. After each shot the grid, queue, routines and tweens are checked, and a
 * failure ends the play loop. The game is a coroutine that BotGame::Step resumes turn by turn,
 * with the game's own preferences, world and log sink in place just for that time.
 */
#include "bot/level_bot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <coroutine>
#include <exception>
#include <set>
#include <string>

#include "bot/bot_decisions.h"
#include "bot/bot_model.h"
#include "level/bubble.h"
#include "level/game_configuration.h"
#include "level/level.h"
#include "level/level_format.h"
#include "level/level_goal.h"
#include "level/level_info.h"
#include "level/level_utils.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/storage/preferences.h"
#include "platform/tween/tweens.h"
#include "play/aim_guide.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "play/play_scene.h"
#include "play/player_bubbles.h"
#include "play/shooter.h"
#include "play/top_bound.h"
#include "play/play_field.h"
#include "play/replay_recorder.h"

namespace bg {

namespace {

// ------------------------------------------------------------------------------- capture

float WorldRadius(const CircleCollider2D& c) {
  // The larger axis of the scale decides: radius 0.5 under a scale of (2, -3) gives 1.5.
  Vec3 s = c.transform().lossyScale();
  return c.radius() * std::max(std::abs(s.x), std::abs(s.y));
}

// The width comes from the bubble's first child; without a child or a sprite renderer there it is
// 0.
float SpriteWidth(const Bubble& b) {
  if (b.transform().childCount() == 0) return 0;
  auto* sr = b.transform().GetChild(0).gameObject().GetComponent<SpriteRenderer>();
  return sr ? sr->bounds().width : 0.f;
}

// ------------------------------------------------------------------------------- aims

// The aims tried, spread evenly over the allowed angles. The shooter and the camera stay put
// during a level, so the table is made once.
std::vector<bot::Aim> MakeAims(const PlayScene& scene, int steps) {
  std::vector<bot::Aim> aims;
  const float maxAngle = scene.shooter->MaxAngle;
  // A quarter degree inside the limits at both ends: a MaxAngle of 10 gives 10.25 to 169.75.
  const float lo = maxAngle + 0.25f, hi = 180.f - maxAngle - 0.25f;
  for (int i = 0; i < steps; ++i) {
    // Each aim sits in the middle of its share of the range: with 4 steps over 10.25 to 169.75 a
    // share is 39.875 degrees and the first aim is at about 30.19.
    float angle = lo + (hi - lo) * (static_cast<float>(i) + 0.5f) / static_cast<float>(steps);
    bot::Aim a;
    a.angle = angle;
    a.screen = LevelBot::AimPoint(scene, angle, &a.dir);
    // The test uses the direction the shooter derives from the screen point, not the angle asked
    // for, so the table can come out shorter than `steps`.
    if (AimGuide::IsSteepEnough(a.dir, maxAngle)) aims.push_back(a);
  }
  return aims;
}

// The best shot of the moment, each aim's landing traced through the real flight.
bot::Choice BestShot(const PlayScene& scene, const ShotTracer::Field& field, const bot::Model& model,
                     const std::vector<bot::GoalNeed>& needs, int colour, bool energy,
                     const std::vector<bot::Aim>& aims) {
  // Taken once for all aims of this call; the scene does not move between them.
  const LevelBot::Moment moment = LevelBot::CaptureMoment(scene);
  return bot::BestShot(model, needs, colour, energy, aims, [&](const bot::Aim& aim) {
    LevelBot::Landing landing = LevelBot::Predict(moment, field, aim.dir);
    return std::make_pair(landing.row, landing.column);
  });
}

// Gives -1 for no bubble and for one that is not a colour bubble, which is how PlayGame recognises
// the energy bubble on the shooter.
int ColourOf(const Bubble* b) {
  const ColorBubble* c = b ? b->AsColor() : nullptr;
  return c ? ToIndex(c->Type) : -1;
}

// ------------------------------------------------------------------------------- invariants

void CheckInvariants(const PlayScene& scene, int shot, std::vector<std::string>& failures) {
  auto fail = [&](const std::string& what) {
    std::string line = "after shot " + std::to_string(shot) + ": " + what;
    // The checks run twice under the same shot number when a level is won, so a line already noted
    // is not added again.
    if (std::find(failures.begin(), failures.end(), line) == failures.end()) failures.push_back(line);
  };
  const Level* level = scene.logic->GetLevel();
  if (!level) {
    fail("no level");
    return;
  }
  std::set<const Bubble*> seen;
  for (size_t r = 0; r < level->Tiles.size(); ++r) {
    for (size_t c = 0; c < level->Tiles[r].size(); ++c) {
      Bubble* b = level->Tiles[r][c];
      if (!b) continue;
      std::string at = "slot (" + std::to_string(r) + ", " + std::to_string(c) + ")";
      if (b->Row != static_cast<int>(r) || b->Column != static_cast<int>(c)) {
        fail(at + " holds a bubble that thinks it is at (" + std::to_string(b->Row) + ", " +
             std::to_string(b->Column) + ")");
      }
      // The set holds addresses, so one bubble entered in two slots is caught at the second of
      // them.
      if (!seen.insert(b).second) fail(at + " holds a bubble that is in another slot too");
      if (!b->gameObject().activeInHierarchy()) fail(at + " holds a bubble that is back in its pool");
      if (b->IsBeingDestroyed) fail(at + " holds a bubble that is being destroyed");
    }
  }
  if (scene.bubbles->NumBubblesLeft < 0) fail("shots left is negative");
  // The waiting bubbles at rest deal only colours the grid holds (while it holds any).
  std::set<ColorBubbleType> colours;
  for (const auto& row : level->Tiles) {
    for (const Bubble* b : row) {
      if (const ColorBubble* c = b ? b->AsColor() : nullptr) colours.insert(c->Type);
    }
  }
  const PlayerBubbles& queue = *scene.bubbles;
  // Skipped when the grid has no colours left, and during a swap or the end sequence, when the
  // queue is not at rest.
  if (!colours.empty() && !queue.IsSwapping() && !queue.IsPlayingEndGameSequence()) {
    // A secondary bubble still spawning is left out, and so is a bubble without a colour, such as
    // the energy bubble.
    for (const Bubble* b : {queue.PrimaryBubble(), queue.IsSpawning() ? nullptr : queue.SecondaryBubble()}) {
      const ColorBubble* c = b ? b->AsColor() : nullptr;
      if (c && !colours.count(c->Type)) {
        fail(std::string("a waiting bubble is ") + std::string(ToString(c->Type)) + ", a colour gone from the grid");
      }
    }
  }
  size_t orphans = scene.world->routines().OrphanCount();
  if (orphans > 0) fail(std::to_string(orphans) + " routines run on destroyed objects");
  // Tweens end with their object; between shots only a few run (fades, score numbers, falls).
  // A count that keeps growing means tweens are left behind.
  size_t tweens = Tweens::Of(*scene.world).ActiveCount();
  // The limit grows with the scene: with 200 objects it is 864 tweens.
  if (tweens > 4 * scene.world->objectCount() + 64) {
    fail(std::to_string(tweens) + " tweens still running between shots");
  }
}

}  // namespace

// ------------------------------------------------------------------------------- capture

ShotTracer::Field LevelBot::CaptureField(const PlayScene& scene) {
  std::vector<ShotTracer::Circle> circles;
  const Level* level = scene.logic->GetLevel();
  if (!level) return {};
  for (int r = 0; r < level->Rows; ++r) {
    for (int c = 0; c < level->WidthOfRow(r); ++c) {
      Bubble* b = level->GetTile(r, c);
      // Only bubbles that are active and have an enabled collider can stop a shot, so the field
      // may hold fewer circles than the level has bubbles.
      if (!b || !b->gameObject().activeInHierarchy()) continue;
      auto* collider = b->gameObject().GetComponent<CircleCollider2D>();
      if (!collider || !collider->isActiveAndEnabled()) continue;
      // Row and column travel with the circle, so that Predict can get from a hit back to the
      // slot.
      circles.push_back({b->Position().xy(), WorldRadius(*collider), r, c, 0});
    }
  }
  return ShotTracer::Field(std::move(circles));
}

ShotTracer::Setup LevelBot::CaptureSetup(const PlayScene& scene, Vec2 direction) {
  ShotTracer::Setup s;
  s.start = scene.bubbles->PrimaryPivotPosition();
  s.direction = direction;
  // The trace advances by the same time step as the physics.
  s.step = scene.world->time.fixedDeltaTime;
  // The side walls are the world positions of the left and right screen edges.
  if (Camera* camera = scene.camera) {
    s.leftX = camera->ScreenToWorldPoint(Vec3(0, 0, 0)).x;
    s.rightX = camera->ScreenToWorldPoint(Vec3(static_cast<float>(camera->pixelWidth()), 0, 0)).x;
  }
  // Speed and size come from the bubble on the shooter; without one they keep the defaults of
  // Setup.
  if (Bubble* b = scene.bubbles->CurrentBubble()) {
    s.speed = b->Speed;
    s.shotWidth = SpriteWidth(*b);
    if (auto* collider = b->gameObject().GetComponent<CircleCollider2D>()) s.shotRadius = WorldRadius(*collider);
  }
  if (scene.top) {
    s.hasTop = true;
    s.topY = scene.top->LowerEdge();
  }
  return s;
}

// Gathers what is the same for all aims of a turn. The Moment points at the live level, so it
// holds only until the board changes.
LevelBot::Moment LevelBot::CaptureMoment(const PlayScene& scene) {
  Moment m;
  m.level = scene.logic->GetLevel();
  // The direction does not matter here: Predict sets each aim's own.
  m.setup = CaptureSetup(scene, {0, 1});
  m.layout = scene.logic->LayoutInfo();
  m.screenMiddleY = LevelUtils::ScreenMiddleY();
  // Read from the store in place at the time, which during a run is the game's own.
  m.scrolledHeight = Preferences::GetFloat("scrolled_height", 0.f);
  const TilePositions* positions = scene.logic->GetTilePositions();
  if (m.level && positions && !positions->empty()) {
    m.topRow = (*positions)[0];
    // Cut to the width of the level's first row, so that a column chosen from these positions is
    // also a column of that row.
    m.topRow.resize(std::min(m.topRow.size(), m.level->Tiles.empty() ? size_t{0} : m.level->Tiles[0].size()));
  }
  return m;
}

// Captures the moment anew for a single prediction; for many aims, capture it once and use the
// overload below.
LevelBot::Landing LevelBot::Predict(const PlayScene& scene, const ShotTracer::Field& field, Vec2 direction) {
  return Predict(CaptureMoment(scene), field, direction);
}

LevelBot::Landing LevelBot::Predict(const Moment& m, const ShotTracer::Field& field, Vec2 direction) {
  Landing landing;
  ShotTracer::Setup setup = m.setup;
  setup.direction = direction;
  landing.flight = ShotTracer::Trace(setup, field);
  // Without a level the flight is still returned, just with no slot.
  if (!m.level) return landing;
  std::optional<EmptyTileInfo> slot;
  Vec2 at = landing.flight.position.xy();
  if (landing.flight.hit == ShotTracer::Hit::Bubble) {
    // The circle index refers to the field that was traced, so the same field has to be used for
    // the lookup.
    const ShotTracer::Circle& c = field.circles()[static_cast<size_t>(landing.flight.circle)];
    slot = ShotTracer::ChooseLandingSlot(*m.level, c.row, c.column, m.layout, at, m.screenMiddleY, m.scrolledHeight);
  } else if (landing.flight.hit == ShotTracer::Hit::Top) {
    int column = ShotTracer::ChooseTopColumn(m.topRow, at);
    // A negative column means that no place in the top row was found, and the landing stays
    // without a slot.
    if (column >= 0) {
      slot = ShotTracer::ChooseLandingSlot(*m.level, 0, column, m.layout, at, m.screenMiddleY, m.scrolledHeight);
    }
  }
  if (slot) {
    landing.row = slot->Row;
    landing.column = slot->Column;
  }
  return landing;
}

// Finds the screen point to press for an angle by following the ray from the shooter to just
// inside the view's edge. The angle must lie strictly between 0 and 180 degrees, since the
// distance is divided by d.y.
Vec2 LevelBot::AimPoint(const PlayScene& scene, float angleDegrees, Vec2* direction) {
  Camera* camera = scene.camera;
  Vec3 s = scene.shooter->transform().position();
  Vec2 d{std::cos(angleDegrees * kDeg2Rad), std::sin(angleDegrees * kDeg2Rad)};
  Rect view = camera->WorldRect();
  const float margin = 0.05f;
  // The distance to the top edge, cut below to the side edge when that is nearer. From (0, -4) at
  // 45 degrees, with the top at 5 and the right edge at 3, the top is 12.66 away and the side
  // 4.17, so the point is (2.95, -1.05).
  float t = (view.y + view.height - margin - s.y) / d.y;
  // The threshold keeps a nearly vertical ray from being divided by almost nothing; such a ray
  // meets the top anyway.
  if (d.x > 1e-6f) t = std::min(t, (view.x + view.width - margin - s.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (view.x + margin - s.x) / d.x);
  Vec2 world = s.xy() + d * t;
  Vec3 screen = camera->WorldToScreenPoint(Vec3(world.x, world.y, 0));
  Vec2 point{screen.x, screen.y};
  // The shooter is asked what it makes of the point, so the prediction starts from the direction a
  // real press would give.
  if (direction) *direction = scene.shooter->AimDirectionFor(point);
  return point;
}

// ------------------------------------------------------------------------------- playing

namespace {

// The game as a coroutine: it stops at the top of every turn (a shot, a swap or the orb), and
// the BotGame that owns it runs it on, with the bot's own store and log in place meanwhile.
struct BotTask {
  struct promise_type {
    BotTask get_return_object() { return BotTask{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    // Nothing runs until the first resume, so the constructor of BotGame can store the handle
    // first.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Stopping at the end keeps the frame alive, so that Step can still see that it is done and
    // read the error; the frame must then be destroyed by hand.
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(int) noexcept { return {}; }
    void return_void() {}
    // Kept here and thrown again by Step, after it has put the caller's store, world and log back.
    void unhandled_exception() { error = std::current_exception(); }
    std::exception_ptr error;
  };
  // A plain handle that frees nothing when the BotTask goes; BotGame::State takes over its
  // destruction.
  std::coroutine_handle<promise_type> handle;
};

}  // namespace

struct BotGame::State {
  LevelBot::Options options;
  // Each game has its own store, so games stepped in turn do not see each other's preferences.
  MemoryPreferences prefs;
  // The errors logged while the level is played (a run with one is a failure).
  std::vector<std::string> errors;
  // While this is off, log lines pass on to the sink that was there before.
  bool capturing = false;
  World* world = nullptr;  // the game's world once it is made
  std::coroutine_handle<BotTask::promise_type> task;
  // A game dropped halfway is torn down here. The body runs before the members are destroyed, so
  // the locals of the coroutine still find the store and the error list they may use.
  ~State() {
    if (task) task.destroy();
  }
};

namespace {

// Both references are held across every pause, so the state and the run must stay at their
// addresses until the coroutine has ended or been destroyed.
BotTask PlayGame(BotGame::State& state, BotRun& run) {
  const LevelBot::Options& options = state.options;
  const int levelNumber = run.level;
  const uint64_t seed = run.seed;
  {
    HeadlessApp app(options.frameSeconds);
    World& world = app.world();
    state.world = &world;
    world.random.Seed(seed);
    // Shots in flight are moved once per physics step; a frame holds one step or more.
    // The tuning record is read once for all runs of the process.
    static const std::shared_ptr<GameConfiguration> config =
        std::make_shared<GameConfiguration>(LoadGameConfiguration());
    PlayScene scene = PlayScene::Build(world, config);
    // Every run is recorded (it costs next to nothing), so that a run played with --record-replay
    // is the very run played without it: the recorder seeds the dealing when the level is built.
    auto& recorder = scene.field->gameObject().AddComponent<ReplayRecorder>();
    recorder.FixedSeed = seed;
    recorder.Attach(*scene.field, *scene.bubbles, *scene.logic);
    if (!options.levelText.empty()) {
      // A level of the editor: read from its text, and its win goes nowhere.
      const std::string text = options.levelText;
      scene.field->LevelSource = [text](int) {
        std::string error;
        std::unique_ptr<LevelInfo> info = ParseLevel(text, "the rated level", 0, error);
        if (!info) Log::Error("bot: " + error);
        return info;
      };
      scene.field->RecordsProgress = false;
    }

    std::vector<std::string>& errors = state.errors;
    // On before the level starts, so that an error logged while it is read or built counts against
    // the run as well.
    state.capturing = true;

    // The play loop runs only while this list is empty, so noting a failure also ends the game
    // after the current turn.
    auto fail = [&run](const std::string& what) {
      if (std::find(run.failures.begin(), run.failures.end(), what) == run.failures.end()) run.failures.push_back(what);
    };

    if (!scene.StartLevel(levelNumber)) {
      fail("level " + std::to_string(levelNumber) + " could not be started");
    } else {
      GameLogic& logic = *scene.logic;
      PlayField& screen = *scene.field;
      // A win can be shown at once when it has no end sequence, and otherwise when that sequence
      // has finished; the two handlers below cover the two cases.
      bool winShowable = false;
      Connection wonConnection = screen.Won.Connect([&](const LevelWon& won) { winShowable = !won.EndSequence; });
      Connection endConnection = screen.EndSequenceFinished.Connect([&] { winShowable = true; });
      PlayerBubbles& queue = *scene.bubbles;
      auto decided = [&] { return logic.GameWon || logic.GameLost; };
      // The bot shoots the moment the game accepts a shot, as a quick player does: a release of
      // the input while the last shot or anything it started is still going shows up below.
      auto canShoot = [&] { return screen.CanPlayerShoot() && queue.CurrentBubble() && !queue.IsSwapping(); };

      if (!app.RunUntil([&] { return canShoot() || decided(); }, 2.0)) fail("the first shot was never allowed");
      // A bound for levels that hand out extra shots: 30 at the start allows 230. Energy shots do
      // not count towards it.
      const int maxShots = queue.NumBubblesLeft + 200;
      const std::vector<bot::Aim> aims = MakeAims(scene, options.aimSteps);
      // A generator of its own means that aim errors draw nothing from the world's random numbers,
      // so the game's sequence is not shifted by them. Seed 1 gives 7936 here.
      Random hand(seed * 7919u + 17u);  // the player's hand, apart from the game's randomness
      int shots = 0;
      while (!decided() && run.failures.empty() && shots < maxShots) {
        // The pause comes before anything of the turn is read. The first Step therefore only
        // builds the scene and waits for the first shot, and a swap or a tap on the orb, which
        // continue the loop, each end a turn too.
        co_yield 0;
        Bubble* current = queue.CurrentBubble();
        if (!current) break;
        const LevelInfo& info = *logic.GetLevelInfo();
        std::vector<bot::GoalNeed> needs = bot::Needs(info, logic.GameState);
        // Two views of the same board: the field has the circles a flight can hit, the model has
        // the slots on which the effect is tried. Both are made anew each turn because the last
        // shot changed the board.
        ShotTracer::Field field = LevelBot::CaptureField(scene);
        bot::Model model = bot::Capture(*logic.GetLevel(), logic.GetLeaves());

        bot::Choice here = BestShot(scene, field, model, needs, ColourOf(current), false, aims);
        // The energy bubble when the orb is full and it does more.
        if (options.useEnergy && queue.IsEnergyOrbFull() && !queue.IsSpecialBubbleActive) {
          bot::Choice energy = BestShot(scene, field, model, needs, -1, true, aims);
          // With player habits the energy bubble must be worth 6 and either the colour shot is
          // below 3 or the energy shot beats it: 7 against 8 is refused, 7 against 2.5 is taken.
          // Without them it has to lead by more than 2.
          const bool worth = options.playerHabits
                                 ? energy.value >= bot::kFairHandful && (here.value < bot::kSomethingGoes || energy.value > here.value)
                                 : energy.value > here.value + 2.0;
          if (energy.valid && worth) {
            PlayerBubbles* pb = &queue;
            Vec3 orb = pb->EnergyOrb ? pb->EnergyOrb->transform().position() : Vec3{};
            Vec3 at = scene.camera->WorldToScreenPoint(orb);
            app.Tap({at.x, at.y});
            // If the orb does not answer within a second, the turn goes on with the colour shot
            // already chosen.
            app.RunUntil([&] { return queue.IsSpecialBubbleActive && canShoot(); }, 1.0);
            app.RunFor(0.25);  // its way to the shooter
            if (queue.IsSpecialBubbleActive) {
              ++run.energyShots;
              continue;  // decide again with the energy bubble on the shooter
            }
          }
        }
        // The first choice was rated as a colour shot, so with the energy bubble loaded it is
        // worked out again.
        if (queue.IsSpecialBubbleActive && ColourOf(current) < 0) {
          here = BestShot(scene, field, model, needs, -1, true, aims);
        } else if (options.useSwap && queue.SecondaryBubble() && !queue.IsSpawning() &&
                   ColourOf(queue.SecondaryBubble()) != ColourOf(current)) {
          bot::Choice other = BestShot(scene, field, model, needs, ColourOf(queue.SecondaryBubble()), false,
                                  aims);
          // Both rules keep the bot from swapping back and forth, which the shot limit would not
          // stop. After a swap the roles are exchanged: with habits the loaded bubble is now worth
          // at least 3, and without them the other one is more than 1 behind.
          const bool better = options.playerHabits ? here.value < bot::kSomethingGoes && other.value >= bot::kSomethingGoes
                                                   : other.value > here.value + 1.0;
          if (other.valid && better) {
            Vec3 at = scene.camera->WorldToScreenPoint(queue.SecondaryBubble()->Position());
            app.Tap({at.x, at.y});
            app.RunUntil([&] { return !queue.IsSwapping() && canShoot(); }, 1.0);
            ++run.swaps;
            continue;  // decide again with the swapped bubble
          }
        }
        if (!here.valid) {
          // Nothing traced lands anywhere (should not happen): shoot straight up.
          here.screen = LevelBot::AimPoint(scene, 90.f);
        } else if (options.aimErrorDegrees > 0) {
          // The error may push the aim past the limits, so it is clamped just inside them: with a
          // MaxAngle of 10, an aim at 11 with an error of -3 becomes 10.1.
          const float maxAngle = scene.shooter->MaxAngle + 0.1f;
          float a = here.angle + hand.Range(-options.aimErrorDegrees, options.aimErrorDegrees);
          here.screen = LevelBot::AimPoint(scene, std::clamp(a, maxAngle, 180.f - maxAngle));
        }

        // These two checks must come before the press, because the new shot would itself be in
        // flight or resolving afterwards.
        if (Bubble* last = queue.LastShotBubble.get(); last && last->IsShooting()) {
          fail("the input was released while shot " + std::to_string(shots) + " was still in flight");
          break;
        }
        if (logic.IsResolving() || scene.scroll->IsBusy()) {
          fail("the input was released while shot " + std::to_string(shots) +
               " was still resolving (waves, drops, a void chain or the scroll)");
          break;
        }
        // Noted before the release, since firing can change both the flag and the loaded bubble.
        const bool special = queue.IsSpecialBubbleActive;
        Bubble* loaded = queue.CurrentBubble();
        // Press, move and release each get a frame of their own, so the game sees them as separate
        // input states.
        app.Press(here.screen);
        app.Step();
        app.Move(here.screen);
        app.Step();
        app.Release(here.screen);
        app.Step();
        // A shot counts as fired when another bubble, or none, has taken the place of the loaded
        // one. The old pointer is only compared, not followed, as its bubble may be gone by now.
        if (!loaded || queue.CurrentBubble() == loaded) {
          Vec3 w = scene.camera->ScreenToWorldPoint(Vec3(here.screen.x, here.screen.y, 0));
          fail("shot " + std::to_string(shots + 1) + " was not fired by the shooter (aim at " +
               std::to_string(w.x) + ", " + std::to_string(w.y) + "; shooter " +
               (scene.shooter->IsInputEnabled() ? "on" : "off") + ", guide " +
               (scene.shooter->AreDotsHidden() ? "hidden" : "shown") + ", can shoot " +
               (screen.CanPlayerShoot() ? "yes" : "no") + " locked " + std::to_string(screen.IsInputLocked) +
               " started " + std::to_string(logic.GameStarted) + " covered " + std::to_string(screen.covered()) +
               " left " + std::to_string(queue.NumBubblesLeft) + " chaining " + std::to_string(logic.IsChainingVoids) +
               " resolving " + std::to_string(logic.IsResolving()) + ")");
          break;
        }
        // Energy shots were counted when the orb was tapped, so shotsUsed holds colour shots only.
        if (!special) ++shots;
        run.shotsUsed = shots;
        if (!app.RunUntil([&] { return canShoot() || decided(); }, 5.0)) {
          fail("input still locked 5 s after shot " + std::to_string(shots));
        }
        CheckInvariants(scene, shots, run.failures);
        // With no shots left the next turn could not begin, so the verdict is given up to 5 more
        // seconds.
        if (queue.NumBubblesLeft == 0 && !decided()) {
          app.RunUntil(decided, 5.0);
          if (!decided()) fail("no verdict 5 s after the last shot");
        }
      }
      run.shotsLeft = queue.NumBubblesLeft;
      if (logic.GameWon) {
        run.won = true;
        // The shots left pop for points; the win can be shown after the last of them.
        auto asked = [&] { return winShowable; };
        // The time allowed grows with the shots still to pop: 8 left give 7 seconds.
        if (!app.RunUntil(asked, 5.0 + 0.25 * queue.NumBubblesLeft)) fail("the win was never ready to be shown");
        app.RunFor(0.1);
        CheckInvariants(scene, shots, run.failures);
      }
      // Read after the end sequence, because the shots left over add to the score and so to the
      // stars.
      run.score = logic.GameState.Score;
      const LevelInfo& info = *logic.GetLevelInfo();
      if (run.won) {
        // The highest threshold is tried first: with 1000, 2000 and 3000, a score of 2500 gets 2
        // stars. A lost game skips this.
        run.stars = run.score >= info.Star3Score ? 3 : run.score >= info.Star2Score ? 2 : run.score >= info.Star1Score ? 1 : 0;
      }
    }
    // Logged errors are turned into failures only here, so they do not cut the game short.
    for (const std::string& e : errors) fail("logged: " + e);
    // Off before the scene is torn down, so what is logged during that goes to the caller's sink.
    state.capturing = false;
    // Taken while the recorder still exists; it goes with the scene at the end of this block.
    if (options.record) run.replay = recorder.replay();
  }
  // The world went with the app in the block above, so the pointer must not be left for Step to
  // use.
  state.world = nullptr;
}

}  // namespace

// The options are copied into the state because the coroutine reads them for as long as it runs.
// Nothing is played yet; the first Step starts the game.
BotGame::BotGame(int level, uint64_t seed, const LevelBot::Options& options) : state_(std::make_unique<State>()) {
  state_->options = options;
  run_.level = level;
  run_.seed = seed;
  state_->task = PlayGame(*state_, run_).handle;
}

// Defined here, where State is a complete type, as the unique_ptr needs that to delete it.
BotGame::~BotGame() = default;

// Runs the game to its next pause and returns whether there is more to play. Once it has returned
// false, further calls do nothing.
bool BotGame::Step() {
  if (done_) return false;
  State& st = *state_;
  PreferencesStore* previousStore = &Preferences::Store();
  Preferences::SetStore(&st.prefs);
  // The bot's world is the current one only while it plays (a caller may have a world of its own).
  World* previousWorld = World::Current();
  // On the first Step there is no world yet; PlayGame makes it during that resume.
  if (st.world) World::SetCurrent(st.world);
  Log::Sink previousSink;
  // previousSink is captured by reference because it gets its value only when SetSink returns,
  // after the lambda was made.
  previousSink = Log::SetSink([&st, &previousSink](LogLevel level, std::string_view line) {
    if (!st.capturing) {
      if (previousSink) previousSink(level, line);
      return;
    }
    // While capturing, errors that mention popups and all lines below error level are dropped, not
    // passed on.
    if (level == LogLevel::Error && line.find("Popups/") == std::string_view::npos && line.find("popup") == std::string_view::npos) st.errors.emplace_back(line);
  });
  // An exception in the game does not come out of resume, since the promise catches it, so the
  // three lines that restore the caller's surroundings are reached in that case too.
  st.task.resume();
  Log::SetSink(std::move(previousSink));
  World::SetCurrent(previousWorld);
  Preferences::SetStore(previousStore);
  if (st.task.done()) {
    done_ = true;
    // Copied out first, because the promise that holds it is destroyed with the frame.
    std::exception_ptr error = st.task.promise().error;
    st.task.destroy();
    // Cleared so that the destructor of State does not destroy the frame a second time.
    st.task = nullptr;
    if (error) std::rethrow_exception(error);
  }
  return !done_;
}

// Plays the whole game in one call; an exception from the game passes through to the caller.
BotRun LevelBot::Play(int levelNumber, uint64_t seed, const Options& options) {
  BotGame game(levelNumber, seed, options);
  while (game.Step()) {
  }
  return game.Run();
}

}  // namespace bg
