#include "platform/core/frame_pacer.h"

#include <algorithm>
#include <utility>

namespace bg {

double FramePacer::Next(const Frame& frame) {
  const bool asked = std::exchange(wokenForWake_, false);
  if (!frame.quiet) {
    still_ = 0;
    return 0;
  }
  if (frame.changed) {
    // The change that was asked for: look once more at once (a change in that frame may be
    // the start of something moving); the screen is as still as it was.
    if (asked) return 0;
    still_ = 0;
    return 0;
  }
  ++still_;
  const double slow = still_ >= kStillFramesBeforeIdle ? kIdleWait : still_ >= kStillFramesBeforeCalm ? kCalmWait : 0;
  if (slow == 0) return 0;
  if (frame.wakeIn <= slow) {
    wokenForWake_ = true;
    return std::max(0.0, frame.wakeIn);
  }
  return slow;
}

}  // namespace bg
