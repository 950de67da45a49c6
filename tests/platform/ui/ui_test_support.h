#pragma once
// A 540 x 960 screen with one overlay canvas at its reference size (one canvas unit a pixel).

#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bg::testing {

struct UiFixture {
  World world;
  Canvas* canvas = nullptr;
  UiFixture() {
    world.GetSubsystem<RenderSystem>().SetScreenSize(540, 960);
    GameObject& c = world.CreateObject("Canvas");
    RectTransform::Of(c);
    canvas = &c.AddComponent<Canvas>();
  }
  GameObject& Box(const std::string& name, Transform* parent, Vec2 anchor, Vec2 size, Vec2 pos = {}) {
    GameObject& o = world.CreateObject(name, parent ? parent : &canvas->transform());
    RectTransform::Of(o).SetAnchor(anchor, size, pos);
    return o;
  }
  // Screen points here have the origin at the bottom left, like Input.
  void Tap(Vec2 p) {
    world.input.QueuePress(0, p);
    world.input.QueueRelease(0, p);
    world.Frame(1 / 60.0);
    world.Frame(1 / 60.0);
  }
  void Drag(Vec2 from, Vec2 to, int steps = 6) {
    world.input.QueuePress(0, from);
    world.Frame(1 / 60.0);
    for (int i = 1; i <= steps; ++i) {
      world.input.QueueMove(0, Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
      world.Frame(1 / 60.0);
    }
    world.input.QueueRelease(0, to);
    world.Frame(1 / 60.0);
  }
};

}  // namespace bg::testing
