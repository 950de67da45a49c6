#include "bot/replay_player.h"

#include <memory>

#include "level/bubble_factory.h"
#include "level/game_configuration.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/storage/preferences.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "play/play_field.h"
#include "play/play_scene.h"
#include "play/player_bubbles.h"
#include "play/replay_recorder.h"

namespace bg {

// ------------------------------------------------------------------------------- the player

void ReplayPlayer::Attach(PlayField& field, PlayerBubbles& bubbles, GameLogic& logic, const ReplayRecorder& clock,
                          std::vector<ReplayInput> inputs) {
  field_ = &field;
  bubbles_ = &bubbles;
  logic_ = &logic;
  clock_ = &clock;
  inputs_ = std::move(inputs);
  next_ = 0;
}

void ReplayPlayer::Update() {
  // Several inputs may fall on one frame (a booster, then its shot); each is taken only when
  // the game would take it from a finger.
  while (clock_ && !Done() && clock_->Steps() >= inputs_[next_].step && TryApply(inputs_[next_])) ++next_;
}

bool ReplayPlayer::TryApply(const ReplayInput& in) {
  PlayField* field = field_.get();
  PlayerBubbles* bubbles = bubbles_.get();
  GameLogic* logic = logic_.get();
  if (!field || !bubbles || !logic) return false;
  switch (in.kind) {
    case ReplayInputKind::Shot: {
      // The shooter's own gate for a release.
      Bubble* loaded = bubbles->CurrentBubble();
      if (!field->CanPlayerShoot() || !loaded || bubbles->IsSwapping()) return false;
      bubbles->ShootBubble(in.aim, {});
      return bubbles->CurrentBubble() != loaded;
    }
    case ReplayInputKind::Swap:
      if (!bubbles->CanSwap() || field->covered()) return false;
      bubbles->SwapBubbles();
      return true;
    case ReplayInputKind::Orb:
      if (!bubbles->CanTakeEnergy() || field->covered()) return false;
      bubbles->CreateEnergyBubble();
      return true;
    case ReplayInputKind::Booster: return field->ApplyBooster(in.booster);
    case ReplayInputKind::Continue:
      if (!logic->GameLost) return false;
      logic->ContinueGame(in.shots);
      return true;
  }
  return false;
}

// ------------------------------------------------------------------------------- headless run

namespace {

// How long, in game time, an input may wait past its step for the game to take it: far longer
// than any shot takes to resolve, so only a replay that went another way runs into it.
constexpr double kInputPatienceSeconds = 30.0;
// After the last input: the time the verdict may take (the last shot, the leftover shots of a
// win popping one by one).
constexpr double kVerdictPatienceSeconds = 120.0;

std::string Describe(const ReplayInput& in, size_t index) {
  return "input " + std::to_string(index + 1) + " (" + std::string(ToString(in.kind)) + " at step " +
         std::to_string(in.step) + ")";
}

void Compare(const ReplayResult& file, const ReplayResult& now, std::vector<std::string>& out) {
  if (file.verdict != now.verdict) {
    out.push_back("verdict: " + std::string(ToString(file.verdict)) + " in the file, " +
                  std::string(ToString(now.verdict)) + " now");
  }
  if (file.score != now.score) {
    out.push_back("score: " + std::to_string(file.score) + " in the file, " + std::to_string(now.score) + " now");
  }
  if (file.shotsLeft != now.shotsLeft) {
    out.push_back("shots left: " + std::to_string(file.shotsLeft) + " in the file, " + std::to_string(now.shotsLeft) +
                  " now");
  }
  if (file.grid != now.grid) out.push_back("grid: " + file.grid + " in the file, " + now.grid + " now");
}

}  // namespace

ReplayOutcome PlayReplay(const Replay& replay, double frameSeconds, std::shared_ptr<GameConfiguration> config) {
  ReplayOutcome outcome;
  MemoryPreferences prefs;
  PreferencesStore* previousStore = &Preferences::Store();
  Preferences::SetStore(&prefs);
  // The level's colour order as it was drawn for the attempt (a level played again keeps it).
  if (!replay.colours.empty()) {
    PreferenceBatch batch;
    batch.SetInt(PreferenceKeys::NumAvailableColors, static_cast<int>(replay.colours.size()));
    for (size_t i = 0; i < replay.colours.size(); ++i) {
      batch.SetInt(PreferenceKeys::AvailableColorKey(static_cast<int>(i)), ToIndex(replay.colours[i]));
    }
    Preferences::Commit(batch);
  }
  {
    HeadlessApp app(frameSeconds, {static_cast<float>(replay.screenWidth), static_cast<float>(replay.screenHeight)});
    World& world = app.world();
    world.GetSubsystem<RenderSystem>().SetScreenSize(replay.screenWidth, replay.screenHeight);
    PlayScene scene = PlayScene::Build(world, std::move(config));
    if (replay.hud) scene.PlaceUnderBars(replay.hud->shooterHeight, replay.hud->topBarBottom);
    auto& recorder = scene.field->gameObject().AddComponent<ReplayRecorder>();
    recorder.FixedSeed = replay.seed;
    recorder.Attach(*scene.field, *scene.bubbles, *scene.logic);
    auto& player = scene.field->gameObject().AddComponent<ReplayPlayer>();
    player.Attach(*scene.field, *scene.bubbles, *scene.logic, recorder, replay.inputs);

    if (!scene.StartLevel(replay.level)) {
      outcome.error = "level " + std::to_string(replay.level) + " could not be started";
    } else if (!replay.colours.empty() && scene.field->BubbleFactory &&
               scene.field->BubbleFactory->RandomizedColors != replay.colours) {
      outcome.error = "the colour order in the file is not one level " + std::to_string(replay.level) + " can have";
    } else {
      // Frames until every input is taken and the attempt has its result (or, for a file left
      // before its verdict, until the last input's shot is done).
      const double frame = app.frameSeconds();
      double waited = 0;
      size_t applied = 0;
      while (outcome.error.empty()) {
        app.Step();
        if (player.Applied() != applied) {
          applied = player.Applied();
          waited = 0;
        } else {
          waited += frame;
        }
        if (!player.Done()) {
          const ReplayInput& next = *player.Next();
          const double due = static_cast<double>(next.step) * world.time.fixedDeltaTime;
          const double late = static_cast<double>(recorder.Steps()) * world.time.fixedDeltaTime - due;
          if (late > kInputPatienceSeconds) {
            outcome.error = Describe(next, player.Applied()) + " was never taken by the game";
          }
          continue;
        }
        if (recorder.replay().result) break;
        if (!replay.result && scene.field->CanPlayerShoot()) break;
        if (waited > kVerdictPatienceSeconds) {
          outcome.error = "no verdict " + std::to_string(static_cast<int>(kVerdictPatienceSeconds)) +
                          " s after the last input";
        }
      }
    }
    outcome.recorded = recorder.replay();
    outcome.result = recorder.replay().result;
    outcome.steps = recorder.Steps();
  }
  Preferences::SetStore(previousStore);
  if (outcome.error.empty()) {
    if (replay.result && outcome.result) {
      Compare(*replay.result, *outcome.result, outcome.mismatches);
    } else if (replay.result) {
      outcome.mismatches.push_back("verdict: " + std::string(ToString(replay.result->verdict)) +
                                   " in the file, none now");
    }
  }
  return outcome;
}

}  // namespace bg
