#pragma once
// When the main loop draws its next frame. While someone plays, or something moves, every
// display frame is drawn. On a still screen the loop slows down step by step (a few frames a
// second, then one once it has stayed still for a few seconds: clocks, timers and poses say
// when they next change, so nothing waits on that pace but changes nobody announced), and the
// slow loops that change on their own beats (the fox breathing, a glow pulsing) are drawn at
// their beats and no more. A pose that changes the screen somewhere new gets one more frame at
// once, to see whether anything else started to move with it; a change nobody asked for brings
// back every frame.

#include <limits>

namespace bg {

class FramePacer {
 public:
  // A rectangle of the screen in pixels, from (x0, y0) up to (x1, y1); empty when x1 <= x0.
  struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    // Grows to take in the rectangle at (x, y) of that size.
    void Add(int x, int y, int width, int height);
  };
  struct Frame {
    // Nobody has touched the screen for a while and no input or command waits.
    bool quiet = false;
    // The frame drew a new picture.
    bool changed = false;
    // Seconds from this frame to the earliest change something asked to be woken for.
    double wakeIn = std::numeric_limits<double>::infinity();
    // Around what the frame painted again; empty when it painted the whole screen.
    Area painted;
  };

  // Seconds until the next frame is due; 0 for the next display frame.
  double Next(const Frame& frame);

  // Frames in a row that showed nothing nobody asked for.
  int stillFrames() const { return still_; }

  static constexpr int kStillFramesBeforeCalm = 2;
  static constexpr int kStillFramesBeforeIdle = 20;
  static constexpr int kStillFramesBeforeRest = 40;
  static constexpr double kCalmWait = 0.05;
  static constexpr double kIdleWait = 0.1;
  static constexpr double kRestWait = 1;

 private:
  double Sleep(double wakeIn);

  int still_ = 0;
  bool wokenForWake_ = false;  // the frame about to be drawn is one something asked for
  bool looking_ = false;       // the frame about to be drawn is the look after a new pose
  Area looked_;                // what that pose painted
  Area poses_;                 // around every pose seen since the screen last moved
};

}  // namespace bg
