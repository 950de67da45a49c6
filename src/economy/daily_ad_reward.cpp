/*
 * Works out which reward slot a watched video pays, what to store for it and how long the wait is
 * after the last one. SlotToCollect decides, its result goes to CollectedMark, and that batch is
 * committed with the reward; the stored count and day then answer the next call.
 */
#include "economy/daily_ad_reward.h"

#include <algorithm>
#include <cstdio>

#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/storage/preferences.h"

namespace bg::DailyAdReward {

namespace PK = PreferenceKeys;

DateTime TodayMidnight() { return Clock::Current().Now().Date(); }

bool IsDayChanged() {
  if (!Preferences::HasKey(PK::LastDailyCoinCollect)) return true;
  auto last = FromStoredForm(Preferences::GetString(PK::LastDailyCoinCollect, ""));
  if (!last) {
    Log::Warning("the daily ad reward's \"LastDailyCoinCollect\" is unreadable; a new day starts");
    return true;
  }
  return *last < TodayMidnight();
}

int CollectedCount(int slotCount) {
  return std::clamp(Preferences::GetInt(PK::CollectedRewardCount, 0), 0, std::max(slotCount, 0));
}

bool ResetDay() { return Preferences::SetInt(PK::CollectedRewardCount, 0); }

std::optional<int> SlotToCollect(int index, int slotCount) {
  if (slotCount <= 0) return std::nullopt;
  if (IsDayChanged()) return 0;
  const int open = CollectedCount(slotCount);
  // With two slots collected, slot 2 is open; reported again after its mark, it finds slot 3 open
  // and is refused. The second test stops an index equal to slotCount once the day is used up.
  if (index != open || open >= slotCount) {
    Log::Warning("daily ad reward: slot " + std::to_string(index) + " reported collected while slot " +
                 std::to_string(open) + " is the open one; nothing is given");
    return std::nullopt;
  }
  return index;
}

PreferenceBatch CollectedMark(int slot, int slotCount) {
  PreferenceBatch batch;
  // On a new day the slot is 0, so this replaces yesterday's count with 1 even if ResetDay has not
  // run.
  batch.SetInt(PK::CollectedRewardCount, slot + 1);
  batch.SetString(PK::LastDailyCoinCollect, ToStoredForm(TodayMidnight()));
  if (slot + 1 >= slotCount) {
    const DateTime now = Clock::Current().Now();
    // At 16:54:51 the day is 60891 seconds old, which leaves 25509, or 07:05:09.
    batch.SetString(PK::NextDailyReward, ToStoredForm(now.AddSeconds(86400 - now.TimeOfDay().TotalSeconds())));
  }
  return batch;
}

std::optional<TimeSpan> RemainingWait() {
  if (!Preferences::HasKey(PK::NextDailyReward)) return std::nullopt;
  auto next = FromStoredForm(Preferences::GetString(PK::NextDailyReward, ""));
  // Zero rather than nullopt: the key exists, and a damaged time reads as a wait that is over.
  if (!next) return TimeSpan();
  return *next - Clock::Current().Now();
}

std::string ComeBackText(std::optional<TimeSpan> wait) {
  if (!wait || *wait <= TimeSpan()) return "Come back in 00:00:00";
  // Whole hours (a wait of more than a day shows 25:00:00, not 01:00:00).
  const int64_t seconds = wait->Ticks() / TimeSpan::TicksPerSecond;
  char text[64];
  std::snprintf(text, sizeof text, "Come back in %02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace bg::DailyAdReward
