// The daily reward table and the flight profiles on any bytes: never a crash, a hang or undefined
// behaviour; every refusal names the file; what is read stays within its bounds, and every curve
// read gives finite values over the flight.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "economy/reward_data.h"
#include "ui/flight_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bg::RewardData table;
  std::string error;
  if (bg::ParseRewardData(text, "fuzz.json", table, error)) {
    if (table.rewardData.size() > bg::kMaxRewardDays) std::abort();
    for (const bg::Reward& r : table.rewardData) {
      if (r.coinAmount < 0 || r.coinAmount > bg::kMaxRewardCoins) std::abort();
      if (r.boosterAmount < 0 || r.boosterAmount > bg::kMaxRewardBoosters) std::abort();
    }
  } else if (error.rfind("fuzz.json: ", 0) != 0) {
    std::abort();
  }

  bg::FlightProfiles profiles;
  std::string errors;
  const bool clean = bg::ParseFlightProfiles(text, "fuzz.json", profiles, errors);
  if (!clean && errors.rfind("fuzz.json: ", 0) != 0) std::abort();
  if (profiles.size() > bg::kMaxFlightProfiles) std::abort();
  for (const auto& [name, p] : profiles) {
    if (p.xMoveCurve.keys().size() > bg::kMaxCurveKeys || p.yMoveCurve.keys().size() > bg::kMaxCurveKeys) std::abort();
    if (!(p.speed > 0)) std::abort();
    for (int i = 0; i <= 20; ++i) {
      const float t = static_cast<float>(i) / 20.f;
      if (!std::isfinite(p.xMoveCurve.Evaluate(t)) || !std::isfinite(p.yMoveCurve.Evaluate(t))) std::abort();
    }
  }
  return 0;
}
