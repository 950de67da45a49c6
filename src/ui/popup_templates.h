#pragma once
// Every popup of the game by its resource path, built in code ("Popups/WinPopup", ...), and
// the small templates the popups and widgets fill (goal items, goal results).

#include <string>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace bg {

class EndGameGoalWidget;
class GoalItem;
class Transform;
class World;

// Registers every popup path; `leaveScene` is the scene the popups' scene changes go to.
void RegisterPopupTemplates(const std::string& leaveScene = "game");

GoalItem& BuildGoalItem(World& world, Transform* parent);
EndGameGoalWidget& BuildEndGameGoalWidget(World& world, Transform* parent);

}  // namespace bg
