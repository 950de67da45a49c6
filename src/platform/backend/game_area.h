#pragma once
// Where the game is drawn in a window of any shape. The game is a portrait game: it takes the
// whole window from a 4:3 tablet to a 21:9 phone; a portrait window wider than 4:3 shows it at
// 4:3 in the middle, one taller than 21:9 at 21:9, and a landscape one (a phone turned, a
// desktop) at the 16:9 of a phone held upright, with the backdrop painted around it. The safe-area insets (a notch, the home bar) are passed on to the game so
// its bars stay clear of them.

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace bg {

// Top and bottom insets of the part of the screen a notch or a home bar does not cover.
struct SafeInsets {
  float top = 0, bottom = 0;
  bool operator==(const SafeInsets&) const = default;
};

struct GameArea {
  static constexpr double kWidest = 3.0 / 4.0;    // width over height of a 4:3 tablet in portrait
  static constexpr double kTallest = 9.0 / 21.0;  // of a 21:9 phone in portrait
  static constexpr double kTurned = 9.0 / 16.0;   // the game on a landscape screen

  IntRect area;          // the game's pixels in the window's output pixels (y down)
  bool backdrop = false;  // some of the window lies outside the area and shows the backdrop
  SafeInsets insets;     // in game pixels, only the part that falls inside the area

  // The area for an output of width x height pixels. `insets` are in the same pixels.
  static GameArea Choose(int width, int height, SafeInsets insets = {});

  // A point of the output (pixels, y down) as a game point (pixels, origin at the bottom left
  // of the area). Points on the backdrop fall outside 0..area size.
  Vec2 ToGame(Vec2 output) const;
};

// Parses "TOP,BOTTOM" (two numbers of points, neither negative); false on anything else.
bool ParseSafeInsets(const char* text, SafeInsets& out);

}  // namespace bg
