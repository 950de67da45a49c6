#pragma once
// Things a canvas draws: images and text labels. Each sits on an object with a RectTransform
// and fills (or is laid out in) its box.

#include <string>

#include "platform/core/component.h"
#include "platform/render/raster.h"
#include "platform/render/renderable.h"
#include "platform/render/text_layout.h"
#include "platform/render/texture.h"

namespace bg {

class RectTransform;

struct UiDrawContext {
  Texture& target;
  Affine2D localToPixels;  // own units (relative to the pivot) to target pixels, y down
  Rect rect;               // own box
  IntRect clip;
  float alpha = 1;         // from canvas groups
  float pixelsPerUnit = 1; // screen pixels per own unit (for text sizes)
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // whether it is listed under the pointer
  // A control that a finger taps (a button is one already): taps near it, within the UI's
  // smallest touch area, reach it (UiSystem::minTouchSize).
  bool touchControl = false;

  RectTransform& rectTransform() const;
  // The colour actually drawn: color times the state tint a button sets.
  Color drawColor() const;
  void SetStateTint(Color tint) { stateTint_ = tint; }
  Color stateTint() const { return stateTint_; }

  virtual void DrawUi(UiDrawContext& ctx) = 0;
  // Folds everything that decides the pixels, besides the placement, into a hash.
  virtual void HashUi(FrameHasher& h) const;
  // The target pixels DrawUi may touch (before the clip); never too small.
  virtual IntRect PixelBounds(const UiDrawContext& ctx);
  // Target pixels DrawUi paints fully opaque (before the clip); never too large.
  virtual IntRect OpaqueRect(const UiDrawContext&) { return {}; }

 private:
  Color stateTint_ = Color::White();
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  Image() = default;
  explicit Image(Sprite s) : sprite(std::move(s)) {}

  Sprite sprite;  // none: a plain rectangle of the colour
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1;     // Filled: 0..1 of the image shown
  int fillOrigin = 0;       // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top
  bool fillClockwise = true;
  bool preserveAspect = false;

  // Sizes the box to the sprite's own size (its pixels over its pixels per unit).
  void SetNativeSize();

  void DrawUi(UiDrawContext& ctx) override;
  void HashUi(FrameHasher& h) const override;
  // A plain box or a whole opaque picture, not turned, at full opacity.
  IntRect OpaqueRect(const UiDrawContext& ctx) override;
};

class Text : public Graphic {
 public:
  Text() = default;
  explicit Text(std::string t) : text(std::move(t)) {}

  std::string text;
  float fontSize = 32;  // canvas units
  bool bold = false;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  bool richText = true;
  float lineSpacing = 1;
  Color outlineColor = Color::Clear();
  float outlineWidth = 0;  // canvas units; 0 = no outline

  // Size of the text as laid out in the current box, in canvas units (0 before the first draw).
  Vec2 preferredSize() const { return preferred_; }

  void DrawUi(UiDrawContext& ctx) override;
  void HashUi(FrameHasher& h) const override;
  IntRect PixelBounds(const UiDrawContext& ctx) override;

 private:
  // Lays the text out again when what it depends on changed; the box's top-left in pixels.
  Vec2 UpdateLayout(const UiDrawContext& ctx);
  int OutlinePixels(float pixelsPerUnit) const;
  struct Key {
    std::string text;
    int pixelSize = 0;
    int boxW = 0, boxH = 0;
    bool bold = false, wrap = true, rich = true;
    int alignment = 0;
    float lineSpacing = 1;
    Color color;
    bool operator==(const Key&) const = default;
  };
  Key key_;
  TextLayout layout_;
  Vec2 preferred_;
};

}  // namespace bg
