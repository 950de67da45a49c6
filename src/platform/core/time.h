#pragma once
// Frame timing as the game sees it. The backend passes real (or virtual) elapsed time to
// World::Frame; nothing in the game reads a clock directly.

#include <cstdint>

namespace bg {

struct Time {
  float deltaTime = 0;          // scaled frame time
  float unscaledDeltaTime = 0;  // frame time regardless of timeScale
  double time = 0;              // scaled time at the start of this frame
  double unscaledTime = 0;      // real time at the start of this frame
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;   // one physics step
  float maximumDeltaTime = 0.1f;  // a long frame (a hitch, a breakpoint) is cut to this
  int maxFixedStepsPerFrame = 8;  // catch-up cap for physics steps
  int64_t frameCount = 0;
  bool inFixedStep = false;  // true while physics-step hooks run (deltaTime is the step then)
};

}  // namespace bg
