#pragma once
// The level bot's driver: plays a level headless through the real game code. For each shot it
// traces where every aim would land (the same flight as the real one, bounces included), asks
// the decisions (bot_decisions.h) what each landing would do on the model of the grid
// (bot_model.h), swaps or uses the energy orb when that scores better, then fires with a
// scripted finger through the real shooter and waits until the game accepts the next shot.
// After every shot it checks the play loop's invariants and records every one that breaks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "level/bubble_types.h"
#include "level/level_utils.h"
#include "play/replay.h"
#include "play/shot_tracer.h"

namespace bg {

class HeadlessApp;
struct PlayScene;

struct BotRun {
  int level = 0;
  uint64_t seed = 0;
  bool won = false;
  int shotsUsed = 0;  // bubbles fired from the shooter (energy bubbles are free)
  int shotsLeft = 0;  // at the verdict, before a win spends them
  int score = 0;
  int stars = 0;      // by the level's thresholds, for a won level
  int swaps = 0;
  int energyShots = 0;
  std::vector<std::string> failures;  // broken invariants, each once with the shot it broke at
  std::optional<Replay> replay;       // the attempt, when it was recorded
  bool ok() const { return failures.empty(); }
};

class LevelBot {
 public:
  struct Options {
    double frameSeconds = 0.02;  // one physics step per frame
    bool useSwap = true;
    bool useEnergy = true;
    int aimSteps = 240;  // aims tried per decision, evenly spread over the allowed angles
    // A player's hand: each shot goes off by up to this many degrees from the chosen aim
    // (0: the bot's exact aim). Levels are tuned for a good player, not for a perfect one.
    float aimErrorDegrees = 0;
    // How an ordinary player uses the swap and the orb, rather than weighing every choice
    // exactly: swaps only when the bubble on the shooter takes nothing and the other one does;
    // fires the full orb where it takes a fair handful, or when the shooter's bubble takes nothing.
    bool playerHabits = false;
    // Records the attempt as a replay (BotRun::replay).
    bool record = false;
    // The text of a level file to play instead of the shipped level (a level of the editor);
    // its win is recorded nowhere.
    std::string levelText;

    // The player levels are tuned for: a hand about 3 degrees off, a player's habits.
    static Options Player(float aimErrorDegrees = 3.f) {
      Options o;
      o.aimErrorDegrees = aimErrorDegrees;
      o.playerHabits = true;
      return o;
    }
  };

  // Plays level `level` with world seed `seed` from the first shot to its verdict.
  static BotRun Play(int level, uint64_t seed, const Options& options);
  static BotRun Play(int level, uint64_t seed) { return Play(level, seed, Options{}); }

  // --- the parts, for tests

  // The grid bubbles as the flight sees them, and the flight of the bubble now at the shooter.
  static ShotTracer::Field CaptureField(const PlayScene& scene);
  static ShotTracer::Setup CaptureSetup(const PlayScene& scene, Vec2 direction);

  struct Landing {
    int row = -1, column = -1;  // -1: the shot would not be seated
    ShotTracer::Result flight;
  };
  // Where the bubble now at the shooter settles when fired along `direction`.
  static Landing Predict(const PlayScene& scene, const ShotTracer::Field& field, Vec2 direction);
  // What a prediction needs of the moment, taken once for many aims: the flight (its direction
  // set per aim), the slot layout and the top row.
  struct Moment {
    const Level* level = nullptr;
    ShotTracer::Setup setup;
    ScreenLayoutInfo layout;
    float screenMiddleY = 0, scrolledHeight = 0;
    std::vector<Vec2> topRow;
  };
  static Moment CaptureMoment(const PlayScene& scene);
  static Landing Predict(const Moment& moment, const ShotTracer::Field& field, Vec2 direction);

  // A screen point that aims along `angleDegrees` (measured from the right, counter-clockwise),
  // inside the screen, and the exact direction the shooter will take from it.
  static Vec2 AimPoint(const PlayScene& scene, float angleDegrees, Vec2* direction = nullptr);
};

// One game of the bot played a turn at a time, so that a caller can spread games over its own
// frames (the editor rates a level without holding up the screen): each Step plays on to the
// next turn (a shot, a swap or the orb) or the end. The bot's own preference store and log are
// in place only while a step runs. LevelBot::Play is the same game played through at once.
class BotGame {
 public:
  BotGame(int level, uint64_t seed, const LevelBot::Options& options);
  ~BotGame();
  BotGame(const BotGame&) = delete;
  BotGame& operator=(const BotGame&) = delete;

  // False once the game is over; Run() is then its result.
  bool Step();
  bool Done() const { return done_; }
  const BotRun& Run() const { return run_; }

  struct State;

 private:
  std::unique_ptr<State> state_;
  BotRun run_;
  bool done_ = false;
};

}  // namespace bg
