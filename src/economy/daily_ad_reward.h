#pragma once
// The daily ad reward's stored state: how many slots were collected today, the midnight that
// began the day of the last collection, and the midnight after the last slot of a day. A day
// change is seen only when someone asks (the popup, when it is shown).

#include <optional>
#include <string>

#include "platform/core/date_time.h"

namespace bg::DailyAdReward {

// Today's local midnight.
DateTime TodayMidnight();
// True when "LastDailyCoinCollect" is missing, unreadable or earlier than today's midnight.
bool IsDayChanged();
// "CollectedRewardCount", within 0..slotCount.
int CollectedCount(int slotCount);
// Starts a new day: the count back to 0 (one write).
bool ResetDay();
// Slot `index` collected: the count goes up by one and the day of the collection is noted; the
// last slot of the day also sets "NextDailyReward" to the coming midnight. One write. A slot
// other than the next one to collect (a reward reported twice, or late) writes nothing and
// gives false.
bool RecordCollected(int index, int slotCount);
// The wait until "NextDailyReward": nullopt without the key; zero or less once it is over.
std::optional<TimeSpan> RemainingWait();
// "Come back in 07:05:09" (hours, minutes and seconds of at least two digits each).
std::string ComeBackText(std::optional<TimeSpan> wait);

}  // namespace bg::DailyAdReward
