#pragma once
// The daily ad reward's stored state: how many slots were collected today, the midnight that
// began the day of the last collection, and the midnight after the last slot of a day. A slot's
// reward and its mark go in one write (RewardSystem::WatchAdSequence), so a slot pays once.

#include <optional>
#include <string>

#include "platform/core/date_time.h"
#include "platform/storage/preferences.h"

namespace bg::DailyAdReward {

// Today's local midnight.
DateTime TodayMidnight();
// True when "LastDailyCoinCollect" is missing, unreadable or earlier than today's midnight.
bool IsDayChanged();
// "CollectedRewardCount", within 0..slotCount.
int CollectedCount(int slotCount);
// Starts a new day: the count back to 0 (one write).
bool ResetDay();
// The slot a video watched for slot `index` pays: `index` itself when it is the open one today;
// slot 0 when the day has changed since (a video started before midnight pays the new day's
// first slot); nullopt for anything else (a reward reported twice, or late), which pays nothing.
std::optional<int> SlotToCollect(int index, int slotCount);
// The mark of slot `slot` as collected, for the write that gives its reward: the count becomes
// slot + 1 and the day of the collection is noted; the last slot of the day also sets
// "NextDailyReward" to the coming midnight.
PreferenceBatch CollectedMark(int slot, int slotCount);
// The wait until "NextDailyReward": nullopt without the key; zero or less once it is over.
std::optional<TimeSpan> RemainingWait();
// "Come back in 07:05:09" (hours, minutes and seconds of at least two digits each).
std::string ComeBackText(std::optional<TimeSpan> wait);

}  // namespace bg::DailyAdReward
