#pragma once
// Pictures drawn in code at start-up, at the size they will have on screen, so that they stay
// sharp at any window size. Every function returns a new texture; callers keep and share it.

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace bg {

enum class IconKind { Heart, Plus, Close, Play, Pause, Gear, Lock, MusicNote, Speaker, Check, Coin, Star };

class ProceduralArt {
 public:
  // A glossy ball: shaded like a sphere lit from the upper left, with a soft highlight, a bright
  // spot and a reflected light at the lower right.
  static TexturePtr GlossyCircle(int diameter, Color base);
  // A flat anti-aliased disc, optionally with a soft edge (0 = sharp, 1 = fully radial fade).
  static TexturePtr Disc(int diameter, Color color, float softness = 0);
  // A rounded rectangle with a vertical gradient, a border and a light line under its top edge.
  static TexturePtr RoundedPanel(int width, int height, float radius, Color top, Color bottom,
                                 Color border = Color::Clear(), float borderWidth = 0);
  // A five-pointed star with a gold-like gradient from the given colour.
  static TexturePtr Star(int size, Color color);
  // Simple white icons (tint them with the image colour); Coin and Star come in colour.
  static TexturePtr Icon(IconKind kind, int size);
  // A horizontal bar of rounded ends, for the top line of the field and sliders.
  static TexturePtr Capsule(int width, int height, Color color);

  // The grove at dusk around the game when the screen is wider or taller than the game: a deep
  // green fading down, with soft bubbles and leaves drifting in it. `unit` is the size of a
  // game point in pixels, so the bubbles keep the game's scale. Opaque.
  static TexturePtr Backdrop(int width, int height, float unit);

  // Makes a sprite whose pixels map one to one to screen pixels at pixelsPerUnit.
  static Sprite MakeSprite(TexturePtr texture, float pixelsPerUnit, Vec2 pivot = {0.5f, 0.5f});
  // A rounded panel sprite with nine-slice borders, so one picture serves panels of any size.
  static Sprite PanelSprite(float radius, Color top, Color bottom, Color border, float borderWidth,
                            float pixelsPerUnit = 1);
};

}  // namespace bg
