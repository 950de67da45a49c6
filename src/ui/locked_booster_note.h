#pragma once
// A locked booster of the booster bar, tapped, tells from which level it opens: a short note
// pops up above the button for a moment.

#include <string>

#include "level/bubble_types.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/ui/graphic.h"

namespace bg {

class World;

// "Opens at level 11" while the booster's first level is still ahead of `playedLevel`; a level
// that leaves an opened booster out says so.
std::string LockedBoosterNote(PurchasableBoosterBubbleType type, int playedLevel);

// The note: Show pops it up with a message; it hides again after kSeconds (a second tap starts
// the time again).
class NoteBubble : public Component {
 public:
  Ref<Text> text;
  static constexpr float kSeconds = 2.2f;

  void Show(const std::string& message);

 private:
  Routine HideLater();
  RoutineId hide_{};
};

// The note of `button` (a booster bar button), made on first use: above the button, kept
// inside the bar's width.
NoteBubble& BoosterNoteOf(World& world, GameObject& button);

}  // namespace bg
