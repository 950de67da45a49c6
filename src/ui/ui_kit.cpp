/*
 * Assembles interface widgets as small trees of world objects, each one placed by anchor, size and
 * offset and then given images, text, a button or tweens. Node is the base of most builders;
 * AddImage and Label dress what it makes, and the button and dialog builders combine those. A
 * popup is made from the outside in: PopupRoot first, then DialogBody under that root, then
 * CloseButton under that body. The tweens here are set to run on unscaled time, so they keep
 * moving while the game's own time is stopped.
 */
#include "ui/ui_kit.h"

#include <algorithm>
#include <cmath>

#include "platform/core/looks_random.h"
#include "platform/core/world.h"
#include "platform/render/animation.h"
#include "platform/tween/tweens.h"
#include "platform/ui/canvas.h"
#include "ui/animated_button.h"
#include "ui/popup_fit.h"
#include "ui/ui_animator.h"

namespace bg::ui {

GameObject& Node(World& world, std::string name, Transform* parent, Vec2 anchor, Vec2 size, Vec2 position) {
  GameObject& o = world.CreateObject(std::move(name), parent);
  RectTransform::Of(o).SetAnchor(anchor, size, position);
  return o;
}

GameObject& Fill(World& world, std::string name, Transform* parent, float margin) {
  GameObject& o = world.CreateObject(std::move(name), parent);
  RectTransform::Of(o).Stretch(margin, margin, margin, margin);
  return o;
}

Image& AddImage(GameObject& object, const Sprite& sprite, Color color, bool sliced) {
  auto& image = object.AddComponent<Image>(sprite);
  image.color = color;
  if (sliced) image.type = ImageType::Sliced;
  // Pictures let touches through by default. A caller whose image must take them, such as a
  // button's back or the dialog body, sets this to true again afterwards.
  image.raycastTarget = false;
  return image;
}

Image& Picture(World& world, std::string name, Transform* parent, const Sprite& sprite, Vec2 position,
               float scale, Vec2 anchor) {
  // Pixels become canvas units before the scale is applied: a sprite 96 pixels wide at 2 pixels
  // per unit and a scale of 1.5 gets a rect 72 units wide.
  GameObject& o = Node(world, std::move(name), parent, anchor, sprite.size() / sprite.pixelsPerUnit * scale, position);
  return AddImage(o, sprite);
}

LabelStyle DarkText(float size) {
  LabelStyle s;
  s.size = size;
  s.color = UiArt::kTextDark;
  s.outlineWidth = 0;
  return s;
}

LabelStyle TitleText(float size) {
  LabelStyle s;
  s.size = size;
  s.outline = UiArt::kTitleOutline;
  s.outlineWidth = 3;
  return s;
}

Text& Label(World& world, std::string name, Transform* parent, std::string text, Vec2 size, Vec2 position,
            LabelStyle style, Vec2 anchor) {
  GameObject& o = Node(world, std::move(name), parent, anchor, size, position);
  auto& t = o.AddComponent<Text>(std::move(text));
  t.fontSize = style.size;
  t.color = style.color;
  t.bold = style.bold;
  t.outlineColor = style.outline;
  t.outlineWidth = style.outlineWidth;
  t.alignment = style.alignment;
  t.raycastTarget = false;
  return t;
}

void AddPressAnimation(GameObject& object) {
  // An object that already has an animator keeps it and its other states; only "Pressed" is added
  // or replaced.
  auto* anim = object.GetComponent<UiAnimator>();
  if (!anim) anim = &object.AddComponent<UiAnimator>();
  anim->States["Pressed"] = [](GameObject& o) {
    // A press can come while the last squash still runs. Ending that one and going back to full
    // size first keeps two tweens from fighting over the scale.
    Tweens::Kill(o);
    o.transform().localScale = Vec3::One();
    Tweens::Of(o.world())
        .NewSequence(o)
        .Append(Tweens::Of(o.world()).Scale(o, Vec3{0.88f, 0.88f, 1}, 0.06f).SetEase(Ease::OutQuad))
        .Append(Tweens::Of(o.world()).Scale(o, Vec3::One(), 0.16f).SetEase(Ease::OutBack))
        .SetUpdate(true);
  };
}

AnimatedButton& Button(World& world, std::string name, Transform* parent, ButtonStyle style, Vec2 size,
                       Vec2 position, std::string caption, float captionSize, Vec2 anchor) {
  GameObject& o = Node(world, std::move(name), parent, anchor, size, position);
  Image& back = AddImage(o, UiArt::Button(style), Color::White(), true);
  back.raycastTarget = true;
  if (!caption.empty()) {
    LabelStyle ls = TitleText(captionSize);
    // A faint black outline replaces the title's red-brown one, so the same caption style sits on
    // each button colour.
    ls.outline = Color{0, 0, 0, 0.35f};
    ls.outlineWidth = 2.5f;
    // The text box is 16 units narrower and 8 lower than the button, which keeps the words off the
    // rim: a 200 x 70 button gives them 184 x 62. The box sits 3 units above the centre.
    Label(world, "Caption", &o.transform(), std::move(caption), {size.x - 16, size.y - 8}, {0, 3}, ls);
  }
  AddPressAnimation(o);
  return o.AddComponent<AnimatedButton>();
}

AnimatedButton& RoundButton(World& world, std::string name, Transform* parent, ButtonStyle style,
                            const Sprite& icon, Vec2 position, float size, Vec2 anchor) {
  GameObject& o = Node(world, std::move(name), parent, anchor, {size, size}, position);
  Image& back = AddImage(o, UiArt::RoundButton(style));
  back.raycastTarget = true;
  // The icon takes 46% of the diameter, about 29 units on the default 64, and leaves touches to
  // the round back behind it.
  GameObject& i = Node(world, "Icon", &o.transform(), {0.5f, 0.5f}, {size * 0.46f, size * 0.46f}, {0, 1});
  AddImage(i, icon);
  AddPressAnimation(o);
  return o.AddComponent<AnimatedButton>();
}

GameObject& PopupRoot(World& world, std::string name, Transform* parent) {
  GameObject& root = world.CreateObject(std::move(name), parent);
  RectTransform::Of(root).Stretch();
  // The root catches every touch that misses the dialog, so nothing under it reacts.
  auto& catcher = root.AddComponent<Image>();
  // Invisible, yet still there to be touched. It is added directly because AddImage would turn its
  // raycastTarget off.
  catcher.color = Color::Clear();
  root.AddComponent<CanvasGroup>();
  // The dialog and its buttons stay inside the safe area: it opens to the scale that fits.
  root.AddComponent<PopupFit>();
  auto& anim = root.AddComponent<UiAnimator>();
  anim.DefaultState = [](GameObject& o) {
    auto* group = o.GetComponent<CanvasGroup>();
    auto* fit = o.GetComponent<PopupFit>();
    o.transform().localScale = Vec3::One();
    // Every size of the opening is a share of the fitted scale. With a fit of 0.8 the dialog
    // starts at 0.48 and grows to 0.8; without a PopupFit it goes from 0.6 to 1.
    const float full = fit ? fit->Refit() : 1.f;
    o.transform().localScale = Vec3{0.6f * full, 0.6f * full, 1};
    if (group) group->alpha = 0;
    Tweens& tw = Tweens::Of(o.world());
    // The growth takes 0.42 s and overshoots, while the fade below is over in 0.2 s, so the
    // overshoot is seen at full opacity.
    tw.Scale(o, Vec3{full, full, 1}, 0.42f).SetEase(Ease::OutBack).SetUpdate(true);
    if (group) {
      tw.Fade(o, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1, 0.2f).SetUpdate(true);
    }
  };
  anim.States["Close"] = [](GameObject& o) {
    auto* group = o.GetComponent<CanvasGroup>();
    auto* fit = o.GetComponent<PopupFit>();
    const float full = fit ? fit->fitScale() : 1.f;
    // Closing may begin while the opening still runs. Its tweens must end first, or they would go
    // on pulling scale and alpha back up.
    Tweens::Kill(o);
    Tweens& tw = Tweens::Of(o.world());
    tw.Scale(o, Vec3{0.75f * full, 0.75f * full, 1}, 0.3f).SetEase(Ease::InBack).SetUpdate(true);
    if (group) {
      // Set at once rather than after the fade, so a dialog that is on its way out takes no second
      // tap. The state does not destroy the root.
      group->blocksRaycasts = false;
      tw.Fade(o, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 0, 0.3f)
          .SetEase(Ease::InQuad)
          .SetUpdate(true);
    }
  };
  return root;
}

GameObject& DialogBody(World& world, GameObject& root, Vec2 size, const std::string& title, float yOffset) {
  GameObject& body = Node(world, "Body", &root.transform(), {0.5f, 0.5f}, size, {0, yOffset});
  Image& back = AddImage(body, UiArt::PopupPanel(), Color::White(), true);
  back.raycastTarget = true;  // taps on the dialog itself do nothing
  if (!title.empty()) {
    // The ribbon's centre lies 4 units above the body's top edge, so of its 78 units 43 stand
    // above the edge and 35 hang over the body. Content placed at the top has to leave room for
    // those.
    GameObject& ribbon = Node(world, "Ribbon", &body.transform(), {0.5f, 1}, {size.x * 0.78f, 78}, {0, 4});
    AddImage(ribbon, UiArt::Ribbon(), Color::White(), true);
    Label(world, "Title", &ribbon.transform(), title, {size.x * 0.74f, 66}, {0, 4}, TitleText(40));
  }
  return body;
}

AnimatedButton& CloseButton(World& world, GameObject& body) {
  // The offset runs inward from the corner. With a radius of 32 and a centre 14 units in, the
  // button sticks out 18 units past both edges.
  return RoundButton(world, "CloseButton", &body.transform(), ButtonStyle::Red, UiArt::IconClose(), {-14, -14}, 64,
                     {1, 1});
}

std::string GroupDigits(long long value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come make whole groups of three: for 12500 that
    // is before the third digit, with 3 left. The test on i stops 123 from becoming ",123", and
    // the sign stays out of the count until the end.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

void Burst(World& world, Transform* parent, Vec2 position, const Sprite& sprite, int count, float distance,
           float size) {
  Tweens& tw = Tweens::Of(world);
  // A look only: never the world's own source, which deals the level's colours.
  Random& random = LooksRandom::Of(world);
  for (int i = 0; i < count; ++i) {
    // Each piece keeps to its own slice of the circle and strays over at most 60% of it. With 8
    // pieces a slice is 45 degrees and the shift at most 27, so neighbours stay at least 18
    // degrees apart.
    const float angle = (static_cast<float>(i) + random.Range(0.f, 0.6f)) * 2 * kPi / static_cast<float>(count);
    const float reach = distance * random.Range(0.6f, 1.f);
    const float s = size * random.Range(0.7f, 1.2f);
    GameObject& o = Node(world, "Sparkle", parent, {0.5f, 0.5f}, {s, s}, position);
    Image& img = AddImage(o, sprite);
    Image* ip = &img;
    const Vec3 end{position.x + std::cos(angle) * reach, position.y + std::sin(angle) * reach, 0};
    const float life = random.Range(0.45f, 0.7f);
    auto& rect = RectTransform::Of(o);
    RectTransform* rp = &rect;
    tw.To(o, [rp] { return Vec2(rp->anchoredPosition); }, [rp](Vec2 v) { rp->anchoredPosition = v; },
          Vec2{end.x, end.y}, life)
        .SetEase(Ease::OutCubic)
        .SetUpdate(true);
    tw.Fade(o, [ip] { return ip->color.a; }, [ip](float a) { ip->color.a = a; }, 0, life)
        .SetEase(Ease::InQuad)
        .SetUpdate(true)
        .OnComplete([&world, ref = ObjRef(o)] {
          if (GameObject* g = ref.get()) world.Destroy(*g);
        });
    tw.LocalRotate(o, random.Range(-180.f, 180.f), life).SetRelative().SetUpdate(true);
  }
}

void Pulse(GameObject& object, float scale, float period) {
  Tweens::Of(object.world())
      .Scale(object, Vec3{scale, scale, 1}, period * 0.5f)
      .SetEase(Ease::InOutSine)
      .SetLoops(-1, LoopType::Yoyo)
      .SetUpdate(true);
}

namespace {

// Works the scale out afresh from the clock in each Update instead of running a tween. While it is
// enabled it owns the object's localScale, so no other animation should write that.
class PosedPulse final : public Component {
 public:
  float scale = 1.06f;
  float period = 0.9f;
  float rest = 0;

 protected:
  void OnEnable() override { start_ = rest > 0 ? 0 : world().time.unscaledTime; }
  void Update() override {
    // The poses fall on the clock's own ticks, so that every posed animation of a screen
    // changes in the same frames.
    const double length = std::max(0.05f, period);
    const double t = PosedLoopTime(world(), start_, kStillScreenPoses, length, rest);
    // A raised cosine: 0 at the start, 1 at half the length and 0 again at the end. With a scale
    // of 1.06 the object is at 1, then 1.06, then 1, with no jump where the loop closes.
    const double phase = 0.5 - 0.5 * std::cos(2 * 3.14159265358979 * t / length);
    const float s = 1 + (scale - 1) * static_cast<float>(phase);
    transform().localScale = Vec3{s, s, 1};
  }

 private:
  double start_ = 0;
};

}  // namespace

void PulseInPoses(GameObject& object, float scale, float period, float rest) {
  // A repeated call retunes the pulse that is already there, so an object never gets two of them
  // from here.
  auto* pulse = object.GetComponent<PosedPulse>();
  if (!pulse) pulse = &object.AddComponent<PosedPulse>();
  pulse->scale = scale;
  pulse->period = period;
  pulse->rest = rest;
}

void Spin(GameObject& object, float degreesPerSecond) {
  Tweens::Of(object.world())
      .LocalRotate(object, 360, 360 / degreesPerSecond)
      .SetRelative()
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Restart)
      .SetUpdate(true);
}

}  // namespace bg::ui
