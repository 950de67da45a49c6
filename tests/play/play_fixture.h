#pragma once
// A level played on the headless backend through the real play loop: the scene of PlayScene,
// level files from the shipped content or written by the test, scripted touches, and a record
// of the sounds asked for with their times.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/data_manager.h"
#include "level/bubble.h"
#include "level/level.h"
#include "level/level_info.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/storage/content.h"
#include "platform/storage/preferences.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "bot/level_bot.h"
#include "play/play_fx.h"
#include "play/play_scene.h"
#include "play/player_bubbles.h"
#include "play/shooter.h"
#include "play/play_field.h"

namespace bg::testing_play {

class PlayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::SetStore(&prefs_);
    soundConnection_ = PlayFx::SoundRequested().Connect([this](std::string_view name) {
      sounds_.emplace_back(std::string(name), Now());
    });
    auto config = std::make_shared<GameConfiguration>();
    config->DefaultBubbleScore = 10;
    scene_ = PlayScene::Build(app_.world(), config);
    verdictConnections_.push_back(scene_.field->Won.Connect([this](const LevelWon& won) {
      verdicts_.emplace_back(won.EndSequence ? "won, leftover shots first" : "won", Now());
    }));
    verdictConnections_.push_back(
        scene_.field->EndSequenceFinished.Connect([this] { verdicts_.emplace_back("leftover shots done", Now()); }));
    verdictConnections_.push_back(
        scene_.field->OutOfShots.Connect([this] { verdicts_.emplace_back("out of shots", Now()); }));
  }

  void TearDown() override {
    soundConnection_.Disconnect();
    Preferences::SetStore(nullptr);
    if (!contentDir_.empty()) {
      SetContentRoot({});
      std::filesystem::remove_all(contentDir_);
    }
  }

  // A level of our own, as a level file: `rows` in the tile codes of content/README.md.
  void WriteLevel(int number, const std::vector<std::string>& rows, const std::string& goals,
                  int shots = 30, const std::string& colors = R"("Red", "Blue", "Green", "Yellow")",
                  int columns = 10) {
    if (contentDir_.empty()) {
      contentDir_ = std::filesystem::temp_directory_path() /
                    ("bg_play_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
      std::filesystem::create_directories(contentDir_ / "levels");
      SetContentRoot(contentDir_);
    }
    std::ofstream f(contentDir_ / "levels" / (std::to_string(number) + ".json"));
    f << "{\"number\": " << number << ", \"columns\": " << columns << ", \"shots\": " << shots
      << ", \"stars\": [100, 200, 300], \"colors\": [" << colors << "], \"boosters\": [], \"goals\": ["
      << goals << "], \"rows\": [";
    for (size_t i = 0; i < rows.size(); ++i) f << (i ? ", " : "") << '"' << rows[i] << '"';
    f << "]}";
  }

  // Builds and starts the level, then runs until the first shot is allowed.
  void Start(int number) {
    ASSERT_TRUE(scene_.StartLevel(number));
    ASSERT_TRUE(WaitUntilCanShoot(1.0));
  }

  double Now() { return app_.world().time.time; }
  Level& level() { return *scene_.logic->GetLevel(); }
  PlayField& field() { return *scene_.field; }
  GameLogic& logic() { return *scene_.logic; }
  PlayerBubbles& bubbles() { return *scene_.bubbles; }
  Shooter& shooter() { return *scene_.shooter; }

  bool WaitUntilCanShoot(double seconds) {
    return app_.RunUntil([this] { return field().CanPlayerShoot(); }, seconds);
  }

  Vec2 ToScreen(Vec2 world) {
    Vec3 s = scene_.camera->WorldToScreenPoint(Vec3(world.x, world.y, 0));
    return {s.x, s.y};
  }
  Vec2 SlotPosition(int row, int column) {
    return LevelUtils::CalculatePosition(logic().LayoutInfo(), row, column);
  }

  // A finger pressed at `from` (screen pixels), moved to `to` and lifted there, a frame each.
  void Drag(Vec2 from, Vec2 to) {
    app_.Press(from);
    app_.Step();
    app_.Move(to);
    app_.Step();
    app_.Release(to);
    app_.Step();
  }
  // A finger pressed above the shooter, moved to the target and lifted.
  void Aim(Vec2 worldTarget) {
    Vec2 start = ToScreen(shooter().transform().position().xy() + Vec2(0, 1.5f));
    Vec2 target = ToScreen(worldTarget);
    Drag(start, target);
  }
  // A finger pressed and lifted where the bot aims along an angle (degrees from the right).
  void TouchAlong(float angle) {
    Vec2 point = LevelBot::AimPoint(scene_, angle);
    Drag(point, point);
  }

  // The first moment after now at which `pred` holds, stepping frames (or -1).
  double TimeWhen(const std::function<bool()>& pred, double maxSeconds = 5) {
    return app_.RunUntil(pred, maxSeconds) ? Now() : -1;
  }

  double SoundTime(const std::string& name, int nth = 0) const {
    for (const auto& [n, t] : sounds_) {
      if (n == name && nth-- == 0) return t;
    }
    return -1;
  }
  int SoundCount(const std::string& name) const {
    int count = 0;
    for (const auto& s : sounds_) count += s.first == name ? 1 : 0;
    return count;
  }

  // Fires the bubble at the shooter, through the shooter, along an aim that the tracer says
  // settles it in (row, column); returns the shot once it stopped (null when no aim gets there).
  Bubble* ShootInto(int row, int column) {
    std::optional<float> angle = AimInto(row, column);
    return angle ? ShootAlong(*angle) : nullptr;
  }
  // An aim (degrees from the right) that the tracer says settles the bubble at the shooter in
  // (row, column): the middle of the longest run of aims that get there.
  std::optional<float> AimInto(int row, int column) {
    ShotTracer::Field field = LevelBot::CaptureField(scene_);
    std::vector<float> hits;
    for (float a = 30.5f; a <= 149.5f; a += 0.1f) {
      Vec2 dir;
      LevelBot::AimPoint(scene_, a, &dir);
      LevelBot::Landing l = LevelBot::Predict(scene_, field, dir);
      if (l.row == row && l.column == column) hits.push_back(a);
    }
    if (hits.empty()) return std::nullopt;
    // The middle of the longest run of aims that get there.
    size_t bestStart = 0, bestLen = 0;
    for (size_t i = 0; i < hits.size();) {
      size_t j = i + 1;
      while (j < hits.size() && hits[j] - hits[j - 1] < 0.15f) ++j;
      if (j - i > bestLen) {
        bestLen = j - i;
        bestStart = i;
      }
      i = j;
    }
    return hits[bestStart + bestLen / 2];
  }

  // Fires along an angle (degrees from the right) with a scripted finger; returns the shot once
  // it has stopped.
  Bubble* ShootAlong(float angle) {
    Bubble* bubble = bubbles().CurrentBubble();
    if (!bubble) return nullptr;
    TouchAlong(angle);
    if (!bubble->IsShooting()) return nullptr;
    shotStopped_ = -1;
    app_.RunUntil([&] { return !bubble->IsShooting(); }, 3.0);
    shotStopped_ = Now();
    return bubble;
  }

  // Runs until the last shot has done everything and the next one is allowed (or a verdict).
  bool Settle(double seconds = 6) {
    return app_.RunUntil(
        [&] {
          return (field().CanPlayerShoot() && !logic().IsResolving() && !scene_.scroll->IsBusy()) ||
                 logic().GameWon || logic().GameLost;
        },
        seconds);
  }

  int Score() { return logic().GameState.Score; }

  // When the play field raised the verdict ("won", "won, leftover shots first", "leftover
  // shots done", "out of shots"), or -1; and how many verdicts were raised in all.
  double VerdictTime(const std::string& verdict) const {
    for (const auto& [v, t] : verdicts_) {
      if (v == verdict) return t;
    }
    return -1;
  }
  size_t VerdictCount() const { return verdicts_.size(); }

  MemoryPreferences prefs_;
  HeadlessApp app_{0.005};
  double shotStopped_ = -1;
  PlayScene scene_;
  std::vector<std::pair<std::string, double>> sounds_;
  Connection soundConnection_;
  std::vector<Connection> verdictConnections_;
  std::vector<std::pair<std::string, double>> verdicts_;
  std::filesystem::path contentDir_;
  static inline int counter_ = 0;
};

}  // namespace bg::testing_play
