#pragma once
// Builders for the code-made UI: every popup and widget is assembled from these, so they share
// one look (cream dialogs with a red title ribbon, glossy buttons, outlined white text) and one
// feel (dialogs pop in with a little overshoot and shrink away on Close, buttons squash).

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/render/text_layout.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "ui/animated_button.h"
#include "ui/ui_art.h"

namespace bg {

class World;

namespace ui {

// A UI object anchored at one point of its parent (0..1 each way), of the given size, with its
// centre `position` units from that point.
GameObject& Node(World& world, std::string name, Transform* parent, Vec2 anchor = {0.5f, 0.5f},
                 Vec2 size = {100, 100}, Vec2 position = {});
// A UI object covering its parent, with margins.
GameObject& Fill(World& world, std::string name, Transform* parent, float margin = 0);

Image& AddImage(GameObject& object, const Sprite& sprite, Color color = Color::White(),
                bool sliced = false);
// An image object at its sprite's natural size, scaled by `scale`.
Image& Picture(World& world, std::string name, Transform* parent, const Sprite& sprite,
               Vec2 position = {}, float scale = 1, Vec2 anchor = {0.5f, 0.5f});

struct LabelStyle {
  float size = 30;
  Color color = UiArt::kTextLight;
  bool bold = true;
  Color outline = UiArt::kOutline;
  float outlineWidth = 2.5f;
  TextAnchor alignment = TextAnchor::MiddleCenter;
};
LabelStyle DarkText(float size);   // brown text on cream, no outline
LabelStyle TitleText(float size);  // white with a red-brown outline

Text& Label(World& world, std::string name, Transform* parent, std::string text, Vec2 size,
            Vec2 position = {}, LabelStyle style = {}, Vec2 anchor = {0.5f, 0.5f});

// A glossy button with an optional caption; squashes on "Pressed".
AnimatedButton& Button(World& world, std::string name, Transform* parent, ButtonStyle style, Vec2 size,
                       Vec2 position, std::string caption = {}, float captionSize = 32,
                       Vec2 anchor = {0.5f, 0.5f});
// A round button with an icon.
AnimatedButton& RoundButton(World& world, std::string name, Transform* parent, ButtonStyle style,
                            const Sprite& icon, Vec2 position, float size = 64,
                            Vec2 anchor = {0.5f, 0.5f});
// Calls `action` with `target` on each click, while the target exists.
template <class T, class F>
void OnClick(AnimatedButton& button, T& target, F action) {
  Ref<T> ref(target);
  button.onClick.AddListener([ref, action] {
    if (T* t = ref.get()) action(*t);
  });
}

// Gives any object the squash of a pressed button (an AnimatedButton's "Pressed" trigger).
void AddPressAnimation(GameObject& object);

// The root of a popup: a full-screen object (so touches anywhere are its own) holding a dialog
// body of `size` with a title ribbon. The returned body is where the content goes; the root is
// body.transform().parent(). The root gets the popup animations: pop in with an overshoot on
// unscaled time, and "Close" (shrink and fade for half a second).
GameObject& PopupRoot(World& world, std::string name, Transform* parent);
GameObject& DialogBody(World& world, GameObject& root, Vec2 size, const std::string& title,
                       float yOffset = 0);
// The round red close button at the dialog's top right corner.
AnimatedButton& CloseButton(World& world, GameObject& body);

// 12500 -> "12,500" (the shop's "n0" form).
std::string GroupDigits(long long value);

// Small pictures flying out from a point and fading away: sparkles over stars and coin packs.
void Burst(World& world, Transform* parent, Vec2 position, const Sprite& sprite, int count,
           float distance = 90, float size = 22);

// A soft pulse forever (play buttons, the glow behind stars).
void Pulse(GameObject& object, float scale = 1.06f, float period = 0.9f);
// The same pulse in `kStillScreenPoses` poses a second, from the clock, for what pulses on a
// screen that is otherwise still (the map's current level, its "ready" markers): smooth enough
// for a slow swell, and the screen is not redrawn every frame for it. With `rest`, each pulse
// is followed by that many seconds held still, a beat that calls without nagging; such pulses
// keep time with the clock, so that loops of the same length beat together.
void PulseInPoses(GameObject& object, float scale = 1.06f, float period = 0.9f, float rest = 0);
// The beat of the loops that call on a still screen (the current level's glow, the map's fox, a
// "ready" marker): each moves once at the start of every this many seconds of the clock, all
// together, and rests in between, so the screen is drawn for a moment and then left alone.
constexpr float kStillScreenBeat = 5;
// How many poses a second those loops move in. They all use the clock's same ticks, so that
// they change in the same frames.
constexpr double kStillScreenPoses = 8;
// Spins an object forever (the light rays behind a prize).
void Spin(GameObject& object, float degreesPerSecond);

}  // namespace ui
}  // namespace bg
