#pragma once
// Named flight profiles of the reward flights (coins to the coin counter, boosters to the shop,
// a sparkle to a score star), authored in content/flightprofiles.json:
//   {"profiles": {"coins": {"speed": 0.75, "intervalBetweenCoin": 0.08, "flipDirection": true,
//                           "isScalingAnimation": true, "initialScale": 1, "endScale": 0.6,
//                           "xMoveCurve": [{"time": 0, "value": 0, "outTangent": 2}, ...],
//                           "yMoveCurve": [...]}, ...}}
// Curves map flight progress (0..1) to how far along the way the object is; values past 1
// overshoot the target. A profile that cannot be used is left out with a logged line naming the
// file and field; asking for a missing profile gives a plain built-in flight.

#include <map>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/render/animation.h"

namespace bg {

struct FlightProfile {
  AnimationCurve xMoveCurve = AnimationCurve::EaseInOut(0, 0, 1, 1);
  AnimationCurve yMoveCurve = AnimationCurve::EaseInOut(0, 0, 1, 1);
  float speed = 0.8f;                // seconds one flight takes
  float intervalBetweenCoin = 0.1f;  // seconds between two launches
  bool flipDirection = false;        // alternate the two flight variants
  bool wantToInScale = false;        // a pause before each launch...
  float pauseDelay = 0;              // ...of this many seconds
  bool isScalingAnimation = false;
  Vec3 initialScale{1, 1, 1};
  Vec3 endScale{1, 1, 1};
};

// Bounds of the file: nothing of ours comes near them.
inline constexpr size_t kMaxFlightProfiles = 32;
inline constexpr size_t kMaxCurveKeys = 16;

using FlightProfiles = std::map<std::string, FlightProfile, std::less<>>;

// Reads every usable profile of the text into `out`; returns false, with `errors` holding one
// line per fault ("<file>: <field>: <what>"), when anything was wrong (the usable profiles are
// still read).
bool ParseFlightProfiles(std::string_view text, std::string_view fileName, FlightProfiles& out,
                         std::string& errors);

// The shipped profile of this name (read from content on first use), or the built-in flight.
const FlightProfile& FlightProfileNamed(std::string_view name);

}  // namespace bg
