// An attempt played in the real game scene, under its bars (the shooter lifted above the booster
// bar, the field's view ending at the top bar), plays back headless to the same end.

#include <filesystem>

#include "game_flow_fixture.h"
#include "bot/replay_player.h"
#include "play/replay_recorder.h"

namespace bg::test {
namespace {

class GameSceneReplay : public GameFlowTest {
 protected:
  void SetUp() override {
    GameFlowTest::SetUp();
    ReplayRecorder::SetDirectory((dir / "replays").string());
    std::filesystem::create_directories(dir / "replays");
  }
  void TearDown() override {
    ReplayRecorder::SetDirectory("");
    GameFlowTest::TearDown();
  }
};

TEST_F(GameSceneReplay, AnAttemptUnderTheBarsPlaysBackToTheSameEnd) {
  // Two colours, many rows, one shot off the wall: the attempt is lost at its only shot.
  std::ofstream(dir / "levels" / "1.json")
      << "{\"number\": 1, \"columns\": 10, \"shots\": 1, \"stars\": [50, 100, 150], \"background\": \"pond\", "
         "\"colors\": [\"Red\", \"Blue\"], \"boosters\": [], \"goals\": [\"40 Red\"], \"rows\": ["
         "\"R B R B R B R B R B\", \" B R B R B R B R B\", \"R R B B R R B B R R\", \" B B R R B B R R B\", "
         "\"R B B R R B B R R B\", \" R R B B R R B B R\", \"B R B R B R B R B R\", \" B R B R B R B R B\", "
         "\"R R B B R R B B R R\", \" B B R R B B R R B\", \"R B B R R B B R R B\", \" R R B B R R B B R\", "
         "\"B R B R B R B R B R\", \" . . . . . . . . .\"]}";
  Preferences::SetInt(PK::HelpSeen, 1);  // the tutorial was seen on an earlier visit
  Open(1);
  ReplayRecorder* recorder = scene.play.recorder;
  ASSERT_TRUE(recorder);
  ShootUp(50);
  ASSERT_TRUE(app.RunUntil([&] { return recorder->replay().result.has_value(); }, 10.0))
      << "the attempt is lost; inputs " << recorder->replay().inputs.size() << ", shots left " << bubbles().NumBubblesLeft;
  const Replay recorded = recorder->replay();
  ASSERT_TRUE(recorded.hud) << "the bars' geometry is recorded";
  EXPECT_GT(recorded.hud->shooterHeight, PlayScene::PivotHeightFraction) << "the shooter stands above the booster bar";
  ASSERT_EQ(recorded.inputs.size(), 1u);

  // Through the file, at the player's own frame rate, as the bot plays it (recording nothing).
  ReplayRecorder::SetDirectory("");
  std::string error;
  std::optional<Replay> file = LoadReplayFile(recorder->WrittenFile(), error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(*file, recorded);
  ReplayOutcome outcome = PlayReplay(*file);
  EXPECT_TRUE(outcome.ok()) << outcome.error << (outcome.mismatches.empty() ? "" : outcome.mismatches[0]);
  EXPECT_EQ(outcome.recorded.hud, recorded.hud) << "played back under the same bars";
}

}  // namespace
}  // namespace bg::test
