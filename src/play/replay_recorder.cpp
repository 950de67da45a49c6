/*
 * Builds one Replay in memory from signals of the play field and the bubble queue, and saves it as
 * JSON. The attempt-starting signal resets the state and seeds the world, input signals append
 * entries stamped with the step count that FixedUpdate advances, and the verdict signals fill in
 * the result. Attach has to run before the first attempt starts, because nothing is counted or
 * noted until Begin has run.
 */
#include "play/replay_recorder.h"

#include <filesystem>
#include <fstream>

#include "level/bubble_factory.h"
#include "platform/core/app_services.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "play/game_logic.h"
#include "play/play_field.h"
#include "play/player_bubbles.h"

namespace bg {

namespace {
std::string& DirectorySetting() {
  static std::string directory;
  return directory;
}
ReplayInput InputOf(ReplayInputKind kind) {
  ReplayInput in;
  in.kind = kind;
  return in;
}
}  // namespace

void ReplayRecorder::SetDirectory(std::string directory) { DirectorySetting() = std::move(directory); }
const std::string& ReplayRecorder::Directory() { return DirectorySetting(); }

void ReplayRecorder::Attach(PlayField& field, PlayerBubbles& bubbles, GameLogic& logic) {
  field_ = &field;
  bubbles_ = &bubbles;
  logic_ = &logic;
  connections_[0] = field.AttemptStarting.Connect([this](int level) { Begin(level); });
  connections_[2] = field.BoosterApplied.Connect([this](PurchasableBoosterBubbleType type) {
    ReplayInput in;
    in.kind = ReplayInputKind::Booster;
    in.booster = type;
    Add(in);
  });
  connections_[3] = bubbles.Fired.Connect([this](Vec2 aim) {
    ReplayInput in;
    in.kind = ReplayInputKind::Shot;
    in.aim = aim;
    Add(in);
  });
  connections_[4] = bubbles.Swapped.Connect([this] { Add(InputOf(ReplayInputKind::Swap)); });
  connections_[5] = bubbles.EnergyTaken.Connect([this] { Add(InputOf(ReplayInputKind::Orb)); });
  connections_[6] = bubbles.Continued.Connect([this](int shots) {
    // Finish ignores a verdict while a result is present, so the old one has to go before the
    // continued attempt can end again.
    replay_.result.reset();  // the attempt goes on
    ReplayInput in = InputOf(ReplayInputKind::Continue);
    in.shots = shots;
    Add(in);
  });
  connections_[7] = field.Won.Connect([this](const LevelWon& won) {
    // The count is taken now because the end sequence may still use up the shots. With 3 left
    // here, the result says 3 even if none remain when EndSequenceFinished takes the final score
    // and grid.
    shotsLeftAtVerdict_ = bubbles_ ? bubbles_->NumBubblesLeft : 0;
    if (!won.EndSequence) Finish(ReplayVerdict::Won);
  });
  connections_[8] = field.EndSequenceFinished.Connect([this] { Finish(ReplayVerdict::Won); });
  outOfShots_ = field.OutOfShots.Connect([this] {
    shotsLeftAtVerdict_ = bubbles_ ? bubbles_->NumBubblesLeft : 0;
    Finish(ReplayVerdict::Lost);
  });
}

void ReplayRecorder::Begin(int level) {
  // Comes first, since it saves the previous attempt from the same replay_ and written_ that are
  // reset below.
  WriteUnfinished();
  replay_ = Replay{};
  replay_.game = std::string(AppServices::Version());
  replay_.level = level;
  replay_.levelHash = LevelFileHash(level);
  // The seed is the one thing of the attempt chosen here; drawn from the world's own source, so
  // that recording never reads anything the game would not.
  replay_.seed = FixedSeed ? *FixedSeed : world().random.NextU64();
  // Reseeding with the recorded number makes the stream start from that number whether it was
  // fixed or drawn, so a playback that passes it as FixedSeed gets the same sequence.
  world().random.Seed(replay_.seed);
  if (Camera* camera = Camera::main(world())) {
    replay_.screenWidth = camera->pixelWidth();
    replay_.screenHeight = camera->pixelHeight();
  }
  if (const bg::BubbleFactory* factory = field_ ? field_->BubbleFactory.get() : nullptr) {
    replay_.colours = factory->RandomizedColors;
  }
  steps_ = 0;
  recording_ = true;
  writtenSinceInput_ = true;  // nothing to write until the first input
  written_.clear();
}

void ReplayRecorder::FixedUpdate() {
  if (recording_) ++steps_;
}

void ReplayRecorder::Add(ReplayInput input) {
  if (!recording_ || replay_.inputs.size() >= Replay::kMaxInputs) return;
  // Overwrites whatever step the caller had. An input taken after 120 counted physics steps gets
  // 120, and playback offers it once its own count reaches 120.
  input.step = steps_;
  replay_.inputs.push_back(input);
  writtenSinceInput_ = false;
}

void ReplayRecorder::Finish(ReplayVerdict verdict) {
  // The first verdict stands until a continue clears it, and without a level there is no grid to
  // hash.
  if (!recording_ || replay_.result || !logic_ || !logic_->GetLevel()) return;
  ReplayResult r;
  r.verdict = verdict;
  r.score = logic_->GameState.Score;
  r.shotsLeft = shotsLeftAtVerdict_;
  r.grid = GridHash(*logic_->GetLevel());
  replay_.result = r;
  if (!Folder.empty()) Write();
}

// An attempt with no input leaves no file, and one with a verdict was already handled by Finish. A
// continue clears the result and adds an input, so leaving after it writes once more.
void ReplayRecorder::WriteUnfinished() {
  if (recording_ && !Folder.empty() && !writtenSinceInput_ && !replay_.result) Write();
}

void ReplayRecorder::OnDestroy() { WriteUnfinished(); }

bool ReplayRecorder::Write() {
  if (Folder.empty()) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(Folder, ec);
  // The name is chosen once per attempt, so a second verdict after a continue replaces the first
  // file. For level 7 and seed 42 the names tried are level-7-seed-42.json, then
  // level-7-seed-42-2.json, up to -100.
  if (written_.empty()) {
    // One file per attempt; an attempt with the same seed as an earlier file gets a number.
    const std::string base = "level-" + std::to_string(replay_.level) + "-seed-" + std::to_string(replay_.seed);
    for (int n = 1; n <= 100 && written_.empty(); ++n) {
      fs::path p = fs::path(Folder) / (base + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".json");
      if (!fs::exists(p, ec)) written_ = p.string();
    }
    if (written_.empty()) {
      Log::Error("replay: no free file name for " + base + " in " + Folder);
      return false;
    }
  }
  // The text goes to a neighbouring file that is then renamed, so a failed write does not leave a
  // half-written replay under the final name.
  const std::string tmp = written_ + ".tmp";
  {
    // The inner block closes the stream before the rename. A failed open leaves the stream in a
    // failed state, which the flush check below also catches.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << WriteReplay(replay_);
    if (!out.flush()) {
      Log::Error("replay: cannot write " + tmp);
      return false;
    }
  }
  fs::rename(tmp, written_, ec);
  if (ec) {
    Log::Error("replay: cannot write " + written_ + " (" + ec.message() + ")");
    return false;
  }
  writtenSinceInput_ = true;
  return true;
}

}  // namespace bg
