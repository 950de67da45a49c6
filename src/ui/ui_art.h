#pragma once
// The pictures of the screens and popups, drawn in code once and shared: panels, ribbons,
// glossy buttons, icons, the five boosters, goal bubbles. They are drawn at twice the canvas's
// reference size (2 texture pixels per canvas unit), so they stay sharp on large windows.

#include "level/bubble_types.h"
#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace bg {

enum class ButtonStyle { Green, Orange, Blue, Red, Purple, Grey };

class UiArt {
 public:
  static constexpr float kPixelsPerUnit = 2;  // texture pixels per canvas unit

  // Nine-sliced panels.
  static const Sprite& PopupPanel();     // the cream dialog body with a warm border
  static const Sprite& InsetPanel();     // a lighter well inside a dialog
  static const Sprite& DarkPill();       // a translucent dark capsule for counters on the HUD
  static const Sprite& Ribbon();         // the title band across the top of a dialog
  static const Sprite& Button(ButtonStyle style);
  static const Sprite& BarBack();        // the score bar's groove
  static const Sprite& BarFill();        // its glossy fill (drawn Filled, horizontally)
  static const Sprite& Badge(ButtonStyle style);  // a small rounded tag ("MOST POPULAR")

  // Round things at a fixed size.
  static const Sprite& RoundButton(ButtonStyle style);  // 56 units across
  static const Sprite& Coin();        // 48
  static const Sprite& CoinStack(int size);  // 0 .. 5, growing piles for the coin packs
  static const Sprite& Heart();       // 48
  static const Sprite& Star();        // 64, lit
  static const Sprite& StarOff();     // 64, an empty socket
  static const Sprite& Tick();        // 40, green
  static const Sprite& Cross();       // 40, red
  static const Sprite& Plus();        // 32, white on green
  static const Sprite& Lock();        // 40
  static const Sprite& IconClose();   // 28, white
  static const Sprite& IconPause();   // 28
  static const Sprite& IconMusic();   // 28
  static const Sprite& IconSound();   // 28
  static const Sprite& IconSlash();   // 28, the "off" stroke over an icon
  static const Sprite& IconPlay();    // 28
  static const Sprite& IconRestart(); // 28
  static const Sprite& IconHome();    // 28
  static const Sprite& IconGear();    // 28, the settings
  static const Sprite& Glow();        // 128, a soft light behind stars and prizes
  static const Sprite& Sparkle();     // 16, particle

  // Level things shown in the UI.
  static const Sprite& Bubble(ColorBubbleType type);  // 56
  static const Sprite& Fish();                        // 56
  static const Sprite& Leaf();                        // 56
  static const Sprite& Booster(PurchasableBoosterBubbleType type);  // 72
  static Color BubbleColor(ColorBubbleType type);

  // Text colours used throughout.
  static constexpr Color kTextDark{0.36f, 0.2f, 0.1f, 1};
  static constexpr Color kTextLight{1, 1, 1, 1};
  static constexpr Color kOutline{0.42f, 0.2f, 0.06f, 1};
  static constexpr Color kTitleOutline{0.55f, 0.12f, 0.08f, 1};
};

}  // namespace bg
