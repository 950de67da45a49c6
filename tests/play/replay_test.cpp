// Replays: a level attempt recorded as its seed and inputs plays back headless to the same grid,
// score and verdict, at any frame rate; a damaged or foreign replay file is refused with the
// file and the fault named.

#include <filesystem>
#include <set>

#include "level/file_utils.h"
#include "platform/core/app_services.h"
#include "platform/core/random.h"
#include "platform/render/particles.h"
#include "play/replay.h"
#include "bot/replay_player.h"
#include "play/replay_recorder.h"
#include "play_fixture.h"

namespace bg::testing_play {
namespace {

const std::filesystem::path kReplays = std::filesystem::path(__FILE__).parent_path() / "replays";

Replay Sample() {
  Replay r;
  r.game = "0.1.0";
  r.level = 3;
  r.levelHash = "0123456789abcdef";
  r.seed = 18446744073709551557ULL;  // the largest seeds survive the trip too
  r.colours = {ColorBubbleType::Blue, ColorBubbleType::Red};
  ReplayInput shot;
  shot.step = 15;
  shot.aim = Vec2(-0.804127037525177f, 0.5944574475288391f);
  ReplayInput booster;
  booster.step = 40;
  booster.kind = ReplayInputKind::Booster;
  booster.booster = PurchasableBoosterBubbleType::ColorBomb;
  ReplayInput more;
  more.step = 90;
  more.kind = ReplayInputKind::Continue;
  more.shots = 5;
  ReplayInput swap;
  swap.step = 90;
  swap.kind = ReplayInputKind::Swap;
  r.inputs = {shot, booster, more, swap};
  r.hud = ReplayHud{0.1734f, 842.53f};
  r.result = ReplayResult{ReplayVerdict::Won, 5120, 3, "a1b2c3d4e5f60718"};
  return r;
}

// Every way a file can be wrong: the message names the file and what is wrong, never a crash.
TEST(ReplayFile, ReadsBackWhatWasWrittenAndRefusesADamagedFileNamingTheFault) {
  const Replay sample = Sample();
  const std::string text = WriteReplay(sample);
  std::string error;
  std::optional<Replay> back = ParseReplay(text, "replay.json", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, sample) << "the aim comes back to the bit";
  Replay open = sample;
  open.result.reset();
  open.hud.reset();
  back = ParseReplay(WriteReplay(open), "replay.json", error);
  ASSERT_TRUE(back) << error;
  EXPECT_FALSE(back->result) << "an attempt left before its verdict";
  EXPECT_FALSE(back->hud) << "an attempt played with no bars over the field";

  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  std::string many = "{\"format\":1,\"game\":\"0.1.0\",\"level\":3,\"level_hash\":\"0123456789abcdef\",\"seed\":1,"
                     "\"screen\":[540,960],\"colours\":[],\"inputs\":[";
  for (size_t i = 0; i <= Replay::kMaxInputs; ++i) many += std::string(i ? "," : "") + "{\"step\":1,\"kind\":\"swap\"}";
  many += "],\"result\":null}";
  std::string elevenColours = "\"colours\": [\"Red\"";
  for (int i = 0; i < 10; ++i) elevenColours += ",\"Red\"";
  elevenColours += "]";
  const struct {
    std::string text;
    std::string fault;
  } cases[] = {
      {text.substr(0, text.size() / 2), "not a complete replay"},
      {"", "not a complete replay"},
      {"[1, 2]", "not a JSON object"},
      {replaced("\"format\": 1", "\"format\": 2"), "replay format 2; this game reads format 1"},
      {replaced("\"format\": 1", "\"format\": \"1\""), "\"format\" is not a whole number"},
      {replaced("\"level\": 3", "\"level\": 0"), "\"level\" is 0, out of range"},
      {replaced("\"level\": 3", "\"level\": 99999999999999999999"), "\"level\""},
      {replaced("\"level_hash\": \"0123456789abcdef\"", "\"level_hash\": \"xyz\""), "\"level_hash\" is not a hash"},
      {replaced("\"seed\": 18446744073709551557", "\"seed\": -1"), "\"seed\" is not a whole number of zero or more"},
      {replaced("\"screen\": [540,960]", "\"screen\": [0,960]"), "\"screen\" is not a width and a height"},
      {replaced("\"colours\": [\"Blue\",\"Red\"]", "\"colours\": [\"Blue\",\"Mauve\"]"), "\"Mauve\", not a bubble colour"},
      {replaced("\"colours\": [\"Blue\",\"Red\"]", elevenColours), "\"colours\" holds 11 entries, more than 10"},
      {replaced("\"step\":15", "\"step\":-3"), "input 1: \"step\" is -3, out of range"},
      {replaced("\"step\":90,\"kind\":\"swap\"", "\"step\":360001,\"kind\":\"swap\""), "input 4: \"step\" is 360001, out of range"},
      {replaced("\"step\":40", "\"step\":10"), "input 2: \"step\" is 10, before the input ahead of it (15)"},
      {replaced("\"kind\":\"swap\"", "\"kind\":\"jump\""), "input 4: \"kind\" is \"jump\"; expected shot"},
      {replaced("\"aim\":[", "\"aim\":[5,"), "input 1: \"aim\" holds 3 entries, more than 2"},
      {replaced("\"aim\":[-0.804127037525177,", "\"aim\":[\"x\","), "input 1: \"aim\" is not two numbers"},
      {replaced("-0.804127037525177,", "0.0,-"), "input 1: \"aim\" is not an upward direction"},
      {replaced("\"aim\":[-0.804127037525177,0.5944574475288391]", "\"aim\":[0,0]"), "\"aim\" is not an upward"},
      {replaced("\"booster\":\"ColorBomb\"", "\"booster\":\"Nuke\""), "input 2: \"booster\" is \"Nuke\""},
      {replaced("\"shots\":5", "\"shots\":0"), "input 3: \"shots\" is 0, out of range"},
      {replaced("\"inputs\": [", "\"inputs\": [7, "), "input 1: is not an object"},
      {many, "\"inputs\" holds 20001 entries, more than 20000"},
      {replaced("\"verdict\":\"won\"", "\"verdict\":\"maybe\""), "result: \"verdict\" is \"maybe\""},
      {replaced("\"score\":5120", "\"score\":-5"), "result: \"score\" is -5, out of range"},
      {replaced("\"grid\":\"a1b2c3d4e5f60718\"", "\"grid\":7"), "result: \"grid\" is not a string"},
      {replaced("\"result\": {", "\"result\": [{").replace(text.rfind('}') + 1, 0, "]"), "\"result\" is neither null"},
      {replaced(",\n  \"seed\": 18446744073709551557", ""), "\"seed\" is missing"},
      {replaced("\"shooter_height\":", "\"shooter_height\":-"), "hud: \"shooter_height\" is -0.17"},
      {replaced("\"top_bar_bottom\":", "\"top_bar_bottom\":1"), "hud: \"top_bar_bottom\" is 1842.5"},
      {replaced("\"top_bar_bottom\":", "\"top_bar_bottom\":\"x\",\"y\":"), "hud: \"top_bar_bottom\" is \"x\", not a number"},
      {replaced("\"hud\": {", "\"hud\": 4, \"x\": {"), "\"hud\" is neither null nor an object"},
  };
  for (const auto& c : cases) {
    error.clear();
    EXPECT_FALSE(ParseReplay(c.text, "replay.json", error)) << c.fault;
    EXPECT_EQ(error.rfind("replay.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << "wanted \"" << c.fault << "\" in: " << error;
  }

  error.clear();
  EXPECT_FALSE(LoadReplayFile("/nonexistent/replay.json", error));
  EXPECT_EQ(error, "/nonexistent/replay.json: cannot be opened");
  const std::string folder = std::filesystem::temp_directory_path().string();
  EXPECT_FALSE(LoadReplayFile(folder, error));
  EXPECT_EQ(error, folder + ": is not a file");
}

TEST(ReplayFile, IsRefusedForAnotherGameVersionOrAnotherVersionOfItsLevel) {
  Replay r = Sample();
  r.game = std::string(AppServices::Version());
  r.level = 1;
  r.levelHash = LevelFileHash(1);
  ASSERT_FALSE(r.levelHash.empty());
  EXPECT_EQ(CheckReplayMatchesGame(r, "r.json", false), "");

  Replay older = r;
  older.game = "0.0.1";
  EXPECT_EQ(CheckReplayMatchesGame(older, "r.json", false),
            "r.json: recorded by game version \"0.0.1\"; this is version \"" + std::string(AppServices::Version()) +
                "\"");
  EXPECT_EQ(CheckReplayMatchesGame(older, "r.json", true), "") << "when asked to try anyway";

  Replay edited = r;
  edited.levelHash = "0000000000000000";
  EXPECT_NE(CheckReplayMatchesGame(edited, "r.json", false).find("r.json: recorded on another version of level 1"),
            std::string::npos);
  Replay missing = r;
  missing.level = FileUtils::kMaxLevels;
  EXPECT_EQ(CheckReplayMatchesGame(missing, "r.json", false),
            "r.json: level " + std::to_string(FileUtils::kMaxLevels) + " is not shipped with this game");
}

// Attempts of the model player (aim off by a few degrees, swaps and the orb as a player uses
// them) on shipped levels with ice, clouds, voids, bombs, fish, leaves and tall scrolling grids.
TEST(Replays, ABotAttemptPlaysBackToTheSameEndTwiceAndAtOtherFrameRates) {
  std::set<ReplayInputKind> kinds;
  for (int level : {2, 9, 17, 26, 34, 45, 58}) {
    LevelBot::Options options = LevelBot::Options::Player();
    options.record = true;
    BotRun run = LevelBot::Play(level, 7, options);
    ASSERT_TRUE(run.replay) << level;
    const Replay& file = *run.replay;
    ASSERT_TRUE(file.result) << "level " << level << ": the bot's attempt has a verdict";
    EXPECT_EQ(file.result->score, run.score) << level;
    EXPECT_EQ(file.result->verdict == ReplayVerdict::Won, run.won) << level;
    for (const ReplayInput& in : file.inputs) kinds.insert(in.kind);
    // Through the file's text, as the tool reads it.
    std::string error;
    std::optional<Replay> read = ParseReplay(WriteReplay(file), "bot.json", error);
    ASSERT_TRUE(read) << error;
    for (double frame : {0.02, 0.02, 1.0 / 60, 1.0 / 30, 0.007}) {
      ReplayOutcome again = PlayReplay(*read, frame);
      EXPECT_TRUE(again.ok()) << "level " << level << " at frames of " << frame << " s: " << again.error
                              << (again.mismatches.empty() ? "" : again.mismatches.front());
      ASSERT_EQ(again.recorded.inputs.size(), file.inputs.size()) << level;
      for (size_t i = 0; i < file.inputs.size(); ++i) {
        EXPECT_EQ(again.recorded.inputs[i].kind, file.inputs[i].kind) << level << " input " << i;
        EXPECT_EQ(again.recorded.inputs[i].aim, file.inputs[i].aim) << level << " input " << i;
        // At the frame rate it was recorded at, each input is taken at its very step.
        if (frame == 0.02) {
          EXPECT_EQ(again.recorded.inputs[i].step, file.inputs[i].step) << level << " input " << i;
        }
      }
    }
  }
  EXPECT_TRUE(kinds.count(ReplayInputKind::Shot) && kinds.count(ReplayInputKind::Swap) &&
              kinds.count(ReplayInputKind::Orb))
      << "the attempts use the swap and the orb";
}

TEST(Replays, AReplayThatWentAnotherWayIsTold) {
  BotRun run = LevelBot::Play(4, 3, [] {
    LevelBot::Options o;
    o.record = true;
    return o;
  }());
  ASSERT_TRUE(run.replay && run.replay->result);
  Replay edited = *run.replay;
  edited.inputs.front().aim = Vec2(-edited.inputs.front().aim.x, edited.inputs.front().aim.y);
  ReplayOutcome outcome = PlayReplay(edited);
  EXPECT_FALSE(outcome.ok());
  EXPECT_FALSE(outcome.error.empty() && outcome.mismatches.empty());

  Replay stuck = *run.replay;
  ReplayInput orb;
  orb.kind = ReplayInputKind::Orb;  // the orb is empty at the first step
  stuck.inputs.insert(stuck.inputs.begin(), orb);
  outcome = PlayReplay(stuck);
  EXPECT_EQ(outcome.error, "input 1 (orb at step 0) was never taken by the game");

  Replay colours = *run.replay;
  colours.colours = {ColorBubbleType::Black};
  outcome = PlayReplay(colours);
  EXPECT_EQ(outcome.error, "the colour order in the file is not one level 4 can have");
}

class RecordedPlay : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    recorder_ = &field().gameObject().AddComponent<ReplayRecorder>();
    recorder_->FixedSeed = 99;
    recorder_->Attach(field(), bubbles(), logic());
  }
  ReplayRecorder* recorder_ = nullptr;
};

// A bought booster, a swap and a continue after the last shot, as the game screen gives them.
TEST_F(RecordedPlay, BoostersSwapsAndAContinuePlayBack) {
  WriteLevel(1, {"R B R B R B R B R B", " B R B R B R B R B", "G G Y Y G G Y Y G G"}, R"("99 Red")", 3);
  Start(1);
  ASSERT_TRUE(field().ApplyBooster(PurchasableBoosterBubbleType::ColorBomb));
  ShootAlong(80);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(app_.RunUntil([&] { return bubbles().CanSwap(); }, 2.0));
  bubbles().SwapBubbles();
  ASSERT_TRUE(Settle());
  while (!logic().GameLost && bubbles().CurrentBubble()) {
    ShootAlong(100);
    Settle();
  }
  ASSERT_TRUE(app_.RunUntil([&] { return logic().GameLost; }, 5.0));
  logic().ContinueGame(2);
  ASSERT_TRUE(WaitUntilCanShoot(3.0));
  ShootAlong(60);
  Settle();
  ShootAlong(120);
  ASSERT_TRUE(app_.RunUntil([&] { return logic().GameLost; }, 5.0));

  const Replay& file = recorder_->replay();
  std::vector<ReplayInputKind> kinds;
  for (const ReplayInput& in : file.inputs) kinds.push_back(in.kind);
  using K = ReplayInputKind;
  EXPECT_EQ(kinds, (std::vector<K>{K::Booster, K::Shot, K::Swap, K::Shot, K::Shot, K::Shot, K::Continue, K::Shot,
                                   K::Shot}));
  ASSERT_TRUE(file.result);
  EXPECT_EQ(file.result->verdict, ReplayVerdict::Lost);
  for (double frame : {0.005, 0.02, 1.0 / 30}) {
    ReplayOutcome again = PlayReplay(file, frame, scene_.config);
    EXPECT_TRUE(again.ok()) << frame << ": " << again.error << (again.mismatches.empty() ? "" : again.mismatches.front());
  }
}

// What only shows (a blink, particles) draws from a source of its own: the world's source deals
// the colours, and a look drawn on a frame timer would deal other colours at another frame rate.
TEST_F(RecordedPlay, WhatOnlyShowsNeverDrawsFromTheSourceThatDealsTheColours) {
  WriteLevel(1, {"R B R B R B R B R B", " B R B R B R B R B"}, R"("99 Red")");
  Start(1);
  Random before = app_.world().random;
  app_.RunFor(6.0);  // every bubble blinks, or not, a few times
  GameObject& sparks = app_.world().CreateObject("Sparks");
  sparks.AddComponent<ParticleSystem>().Emit(50);
  app_.Step();
  EXPECT_EQ(before.NextU64(), app_.world().random.NextU64());
}

// A quick player's two shots at a level whose goal only the last shot meets: the first pops a
// big group whose wave runs for more than a second; the second is asked for (step 40) while that
// wave still pops. It must be taken only once the first shot has done everything, and the level
// is won once it has landed: never lost while a shot flies or resolves.
TEST(Replays, ASecondShotAskedForDuringTheFirstOnesWaveWaitsAndItsWinStaysAWin) {
  const std::filesystem::path dir = kReplays / "last_shot_wins";
  SetContentRoot(dir);
  std::string error;
  std::optional<Replay> replay = LoadReplayFile((dir / "last_shot_wins.json").string(), error);
  ASSERT_TRUE(replay) << error;
  // The file outlives version changes of the game; a change in play shows in its result.
  EXPECT_EQ(CheckReplayMatchesGame(*replay, "last_shot_wins.json", true), "");
  ASSERT_EQ(replay->inputs.size(), 2u);
  ASSERT_TRUE(replay->result);
  EXPECT_EQ(replay->result->verdict, ReplayVerdict::Won);
  EXPECT_EQ(replay->result->shotsLeft, 0);
  for (double frame : {0.02, 1.0 / 60}) {
    ReplayOutcome outcome = PlayReplay(*replay, frame, std::make_shared<GameConfiguration>());
    EXPECT_TRUE(outcome.ok()) << frame << ": " << outcome.error
                              << (outcome.mismatches.empty() ? "" : outcome.mismatches.front());
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->verdict, ReplayVerdict::Won);
    ASSERT_EQ(outcome.recorded.inputs.size(), 2u);
    EXPECT_GT(outcome.recorded.inputs[1].step, replay->inputs[1].step + 40)
        << "the second shot was taken while the first one's wave still popped";
  }
  SetContentRoot({});
}

}  // namespace
}  // namespace bg::testing_play
