#pragma once
// Easing curves as pure functions of progress: Evaluate(ease, 0) is 0 and Evaluate(ease, 1) is 1
// for every curve; Back and Elastic curves leave [0, 1] in between (an overshoot), the others
// stay inside it.

#include <string_view>

namespace bg {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The curve a tween uses when none is set: a quick start that settles softly, which reads well
// for panels fading in and the avatar sliding along the map.
constexpr Ease kDefaultEase = Ease::OutQuad;

// t is clamped to [0, 1]; the ends are exact.
float Evaluate(Ease ease, float t);

std::string_view EaseName(Ease ease);

}  // namespace bg
