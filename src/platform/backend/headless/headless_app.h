#pragma once
// The headless backend: no window, a virtual clock stepped by the caller and scripted input.
// Tests, the bot and tools run the real game code through it; a whole level plays in
// milliseconds.

#include <functional>

#include "platform/core/world.h"

namespace bg {

class HeadlessApp {
 public:
  // frameSeconds: the length of one virtual frame (60 frames a second by default); screenSize:
  // the game area in pixels.
  explicit HeadlessApp(double frameSeconds = 1.0 / 60.0, Vec2 screenSize = {540, 960});

  World& world() { return world_; }
  Vec2 screenSize() const { return screenSize_; }
  double frameSeconds() const { return frameSeconds_; }

  void Step() { world_.Frame(frameSeconds_); }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) Step();
  }
  // Runs whole frames until at least `seconds` of virtual time have passed.
  void RunFor(double seconds);
  // Runs frames until the condition holds (checked after each frame) or the time runs out.
  // Returns whether the condition held.
  bool RunUntil(const std::function<bool()>& condition, double maxSeconds);

  // Scripted touch (finger 0) in screen pixels, origin at the bottom left. Each call queues
  // an event; a press, moves and a release are seen on successive frames.
  void Press(Vec2 screen) { world_.input.QueuePress(0, screen); }
  void Move(Vec2 screen) { world_.input.QueueMove(0, screen); }
  void Release(Vec2 screen) { world_.input.QueueRelease(0, screen); }
  // Press, hold for `holdFrames`, release: a tap.
  void Tap(Vec2 screen, int holdFrames = 1);

 private:
  World world_;
  double frameSeconds_;
  Vec2 screenSize_;
};

}  // namespace bg
