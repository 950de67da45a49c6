/*
 * Steps a World on virtual time; the run helpers loop on its unscaled clock.
 */
#include "platform/backend/headless/headless_app.h"

#include "platform/render/render_system.h"

namespace bg {

HeadlessApp::HeadlessApp(double frameSeconds, Vec2 screenSize)
    : frameSeconds_(frameSeconds), screenSize_(screenSize) {
  World::SetCurrent(&world_);
  if (screenSize != Vec2{540, 960}) {
    world_.GetSubsystem<RenderSystem>().SetScreenSize(static_cast<int>(screenSize.x), static_cast<int>(screenSize.y));
  }
}

void HeadlessApp::RunFor(double seconds) {
  // The slack keeps rounding in the summed frame times from adding a frame.
  double end = world_.time.unscaledTime + seconds - 1e-9;
  while (world_.time.unscaledTime < end) Step();
}

bool HeadlessApp::RunUntil(const std::function<bool()>& condition, double maxSeconds) {
  double end = world_.time.unscaledTime + maxSeconds;
  while (world_.time.unscaledTime < end) {
    Step();
    if (condition()) return true;
  }
  // Reached without running a frame when maxSeconds is zero or less.
  return condition();
}

void HeadlessApp::Tap(Vec2 screen, int holdFrames) {
  Press(screen);
  Step();
  // A holdFrames of 0 still holds for one frame.
  for (int i = 1; i < holdFrames; ++i) Step();
  Release(screen);
  Step();
}

}  // namespace bg
