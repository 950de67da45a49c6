#pragma once
// Plays a replay back headless through the real game code. Each input is handed to the play
// loop at the step it was recorded at, or, when the game cannot take it yet then (another frame
// rate brings its moments to other frames), as soon as it can; what the attempt comes to is
// recorded again and compared with the file's result.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "play/replay.h"

namespace bg {

class PlayField;
class PlayerBubbles;
class GameLogic;
class ReplayRecorder;
struct GameConfiguration;

// Hands the inputs to the play loop during the frame's updates, as a finger would.
class ReplayPlayer final : public Component {
 public:
  void Attach(PlayField& field, PlayerBubbles& bubbles, GameLogic& logic, const ReplayRecorder& clock,
              std::vector<ReplayInput> inputs);
  size_t Applied() const { return next_; }
  bool Done() const { return next_ >= inputs_.size(); }
  const ReplayInput* Next() const { return Done() ? nullptr : &inputs_[next_]; }

 protected:
  void Update() override;

 private:
  bool TryApply(const ReplayInput& in);

  Ref<PlayField> field_;
  Ref<PlayerBubbles> bubbles_;
  Ref<GameLogic> logic_;
  const ReplayRecorder* clock_ = nullptr;
  std::vector<ReplayInput> inputs_;
  size_t next_ = 0;
};

struct ReplayOutcome {
  std::string error;                   // the replay could not be played to its end
  std::optional<ReplayResult> result;  // what the attempt came to (none: no verdict)
  Replay recorded;                     // the attempt as recorded while it was played back
  int64_t steps = 0;
  // Differences from the file's result, one line each ("score: 5120 in the file, 4980 now").
  std::vector<std::string> mismatches;
  bool ok() const { return error.empty() && mismatches.empty(); }
};

// Plays `replay` from its first input to its verdict, with frames of `frameSeconds`, with the
// tuning record `config` (null: the one in the content folder, as the game plays).
ReplayOutcome PlayReplay(const Replay& replay, double frameSeconds = 0.02,
                         std::shared_ptr<GameConfiguration> config = nullptr);

}  // namespace bg
