#pragma once
// The economy's popups ("Popups/BuyCoinsPopup", "Popups/BuyLivesPopup") and its two header
// widgets, built in code.

#include "platform/core/math.h"

namespace bg {

class BuyCoinsWidget;
class BuyLivesWidget;
class Transform;
class World;

void RegisterEconomyTemplates();

// The counters sit at `anchor` of `parent` with their centre at `position`.
BuyCoinsWidget& BuildCoinsWidget(World& world, Transform* parent, Vec2 anchor, Vec2 position);
BuyLivesWidget& BuildLivesWidget(World& world, Transform* parent, Vec2 anchor, Vec2 position);

}  // namespace bg
