#pragma once
// The bot's choices: what a landing is worth for the level's goals, and which of the aims tried
// lands where the shot does most. Nothing here touches the scene; the driver (level_bot.h)
// says where each aim would land.

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "bot/bot_model.h"
#include "level/game_state.h"
#include "level/level_info.h"
#include "platform/core/math.h"

namespace bg::bot {

// What a goal not yet met still asks for. Met goals (by the goal's own rule) ask for nothing
// and are left out.
struct GoalNeed {
  enum Kind { Colour, Fish, Leaves } kind;
  int colour = -1;
  int remaining = 0;
};
std::vector<GoalNeed> Needs(const LevelInfo& info, const GameState& state);

// How many bubbles of each colour the grid holds now.
std::array<int, kNumColorBubbleTypes> ColoursOnGrid(const Model& m);

// The worth of a shot's outcome: what went, and much more for what the goals still need; a
// shot that takes the last bubbles of a colour a goal still needs is worth very little.
double Value(const Outcome& o, const std::vector<GoalNeed>& needs, const std::array<int, kNumColorBubbleTypes>& onGrid);

// One aim tried: the angle (degrees from the right, counter-clockwise), the screen point a
// finger presses and the direction the shooter takes from it.
struct Aim {
  float angle = 0;
  Vec2 screen;
  Vec2 dir;
};

// Values of a shot (see Value): one that takes a group of three or more is worth at least
// kSomethingGoes; the energy bubble is worth a player's while from about a handful.
inline constexpr double kSomethingGoes = 3.0;
inline constexpr double kFairHandful = 6.0;

struct Choice {
  bool valid = false;
  double value = -1e9;
  float angle = 90;
  Vec2 screen;
  int row = -1, column = -1;
};

// Where an aim lands: the slot, or {-1, -1} when the shot would not be seated.
using LandingOf = std::function<std::pair<int, int>(const Aim&)>;

// The best of `aims` for a bubble of `colour` (or the energy bubble), aiming at the middle of
// the run of aims that reach the chosen slot.
Choice BestShot(const Model& model, const std::vector<GoalNeed>& needs, int colour, bool energy,
                const std::vector<Aim>& aims, const LandingOf& landing);

}  // namespace bg::bot
