#pragma once
// Every popup of the game by its resource path, built in code ("Popups/WinPopup", ...), and
// the small templates the popups and widgets fill (goal items, goal results).

#include <string>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace bg {

class AnimatedButton;
class EndGameGoalWidget;
class GameObject;
class GoalItem;
class Text;
class Transform;
class World;

// Registers every popup path; `leaveScene` is the scene the popups' scene changes go to.
void RegisterPopupTemplates(const std::string& leaveScene = "game");

GoalItem& BuildGoalItem(World& world, Transform* parent);
EndGameGoalWidget& BuildEndGameGoalWidget(World& world, Transform* parent);

// The look of the cards that introduce something new in a level (a booster, a special bubble):
// a titled dialog with a glowing, pulsing picture, a name, one line of description and a
// "Got it!" button. The picture goes into `picture` (140 units square, shown 1.8 times larger).
struct IntroCard {
  GameObject* root = nullptr;
  GameObject* picture = nullptr;
  Text* title = nullptr;
  Text* name = nullptr;
  Text* description = nullptr;
  AnimatedButton* okButton = nullptr;
};
IntroCard BuildIntroCard(World& world, Transform* parent, const std::string& rootName, const std::string& title,
                         const std::string& pictureName);

}  // namespace bg
