#include "platform/core/frame_pacer.h"

#include <algorithm>
#include <utility>

namespace bg {

namespace {

constexpr int kMargin = 4;  // pixels of slack around the poses seen (edges blended in)

bool Within(const FramePacer::Area& a, const FramePacer::Area& b) {
  return !a.Empty() && !b.Empty() && a.x0 >= b.x0 - kMargin && a.y0 >= b.y0 - kMargin && a.x1 <= b.x1 + kMargin &&
         a.y1 <= b.y1 + kMargin;
}

FramePacer::Area Union(const FramePacer::Area& a, const FramePacer::Area& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

void FramePacer::Area::Add(int x, int y, int width, int height) {
  *this = Union(*this, {x, y, x + width, y + height});
}

double FramePacer::Next(const Frame& frame) {
  const bool asked = std::exchange(wokenForWake_, false);
  const bool looking = std::exchange(looking_, false);
  if (!frame.quiet) {
    still_ = 0;
    poses_ = {};
    return 0;
  }
  if (frame.changed) {
    if (asked && Within(frame.painted, poses_)) return Sleep(frame.wakeIn);
    if (asked) {
      // A pose somewhere new: look once more at once, as something may have started to move
      // in that frame. The screen is as still as it was.
      looking_ = true;
      looked_ = frame.painted;
      return 0;
    }
    // Something else changed (a clock counting down): the poses still paint where they did,
    // unless the whole picture is new.
    still_ = 0;
    if (frame.painted.Empty()) poses_ = {};
    return 0;
  }
  if (looking) poses_ = Union(poses_, looked_);
  ++still_;
  return Sleep(frame.wakeIn);
}

double FramePacer::Sleep(double wakeIn) {
  const double slow = still_ >= kStillFramesBeforeRest   ? kRestWait
                      : still_ >= kStillFramesBeforeIdle ? kIdleWait
                      : still_ >= kStillFramesBeforeCalm ? kCalmWait
                                                         : 0;
  if (slow == 0) return 0;
  if (wakeIn <= slow) {
    wokenForWake_ = true;
    return std::max(0.0, wakeIn);
  }
  return slow;
}

}  // namespace bg
