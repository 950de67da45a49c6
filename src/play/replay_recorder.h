#pragma once
// Records a level attempt as a replay (see replay.h): sits beside the play field, counts the
// physics steps since the attempt began, notes each input the player's queue and the field take
// and, at the verdict, what the attempt came to.
//
// When the attempt begins (its grid and colour order built, nothing dealt yet) it seeds the
// world's random source (with a fixed seed, or with a fresh one that it records), so the colours
// dealt follow from the seed alone. With a folder
// set, each attempt is written there as "level-<n>-seed-<seed>.json" at its verdict (again
// after a continue), or with no result when the level is left or played again before one.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"
#include "play/replay.h"

namespace bg {

class PlayField;
class PlayerBubbles;
class GameLogic;

class ReplayRecorder final : public Component {
 public:
  // The game's --record-replay folder: a play scene built while it is set records every attempt
  // into it. Empty: nothing is recorded.
  static void SetDirectory(std::string directory);
  static const std::string& Directory();

  // The seed each attempt starts from; unset: a fresh one per attempt.
  std::optional<uint64_t> FixedSeed;
  // Where each attempt is written (empty: kept here only).
  std::string Folder;

  // Connects to the play loop; call once, before the first attempt begins.
  void Attach(PlayField& field, PlayerBubbles& bubbles, GameLogic& logic);

  // Physics steps since the attempt began.
  int64_t Steps() const { return steps_; }
  bool Recording() const { return recording_; }
  const Replay& replay() const { return replay_; }
  // The file the attempt was last written to (empty before that).
  const std::string& WrittenFile() const { return written_; }
  // Writes the attempt now (to Folder); false, with the fault logged, when that fails.
  bool Write();

 protected:
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void Begin(int level);
  void Add(ReplayInput input);
  void Finish(ReplayVerdict verdict);
  void WriteUnfinished();

  Ref<PlayField> field_;
  Ref<PlayerBubbles> bubbles_;
  Ref<GameLogic> logic_;
  Connection connections_[9];
  Connection outOfShots_;
  Replay replay_;
  int64_t steps_ = 0;
  int shotsLeftAtVerdict_ = 0;  // a win's leftover shots pop for points before its result
  bool recording_ = false;
  bool writtenSinceInput_ = false;
  std::string written_;
};

}  // namespace bg
