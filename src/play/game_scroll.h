#pragma once
// Keeps the lowest occupied row of a tall level at a steady height: after each shot the whole
// field (bubbles, top line, leaves) moves up or down by whole rows, 0.5 s after the last
// request and in 0.1 s. Once the top row would come down to the pivot line (83 % of the screen
// height) the field is pinned there for the rest of the level. Every scroll ends by releasing
// the input lock (the play field refuses while the last shot still has something to do), so
// a scroll request is also where the player gets the next shot.

#include <functional>
#include <memory>

#include "level/game_logic_interface.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"

namespace bg {

class PlayField;
class Level;

class GameScroll final : public Component {
 public:
  Ref<PlayField> playField;

  void SetGameInfo(std::shared_ptr<Level> level, float tileHeight,
                   std::shared_ptr<TilePositions> positions, ObjRef topLine,
                   std::shared_ptr<LeafList> leaves);
  void PerformScroll();
  void Reset() { isScrollDisabled_ = false; }

  void UpdateScroll();
  void ScrollLevel(int rows);
  void FixBubblePositions(float tentativeY);

  // Set by a screen with a HUD over the field's top: the world y where the field's view ends
  // (the bottom of its top bar), and where the top row rests below it with room for its leaves.
  // Then a top row is never left partly in view: a scroll that would bring any of it into view
  // pins it at its rest instead. Without them the pivot line is the screen point at 83 % of its
  // height and the view ends at the screen's top.
  std::function<float()> ViewTop, TopRowRest;
  float TopPivotHeight() const;
  // At a level's start: a top row on the screen (even if only in part, or under the HUD) comes
  // down to the pivot line, so a level that nearly fits shows its top from the start. A taller
  // level, its top row wholly above the screen, stays where it is.
  void SettleTopRow();
  bool IsScrollDisabled() const { return isScrollDisabled_; }
  bool IsScrollPending() const { return scrollRoutine_ != 0; }
  // A scroll is asked for or its move is still running: the input stays locked until it ends.
  bool IsBusy() const { return scrollRoutine_ != 0 || moving_; }
  int PrevLevelGround() const { return prevLevelGround_; }
  static constexpr float RequestDelay = 0.5f;

 protected:
  void Start() override;
  void OnDisable() override {
    scrollRoutine_ = 0;
    moving_ = false;
  }

 private:
  Routine ScrollRoutine();
  void Unlock();
  void MoveStoredPositions(float dy);
  // Some of a top row centred at y shows below the end of the field's view.
  bool PartlyInView(float y) const;

  int prevLevelGround_ = -1;
  bool isScrollDisabled_ = false;
  RoutineId scrollRoutine_ = 0;
  bool moving_ = false;
  std::shared_ptr<Level> level_;
  float tileHeight_ = 0;
  std::shared_ptr<TilePositions> tilePositions_;
  ObjRef topLine_;
  std::shared_ptr<LeafList> leaves_;
};

}  // namespace bg
