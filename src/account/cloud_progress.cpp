/*
 * Turns star lists into JSON text and back, and compares or merges two copies of a player's
 * progress. The functions work on their arguments alone and share no state, so no order of calls
 * is needed. An index past the end of a list counts as 0, which lets device and server lists
 * differ in length. CompareProgress reports who is ahead and changes nothing, while MergeUpward
 * builds a new record from both sides and their last common one.
 */
#include "account/cloud_progress.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "platform/storage/json.h"

namespace bg {

namespace {

// The game's limits of the figures a merge adds up.
constexpr int64_t kCoinLimit = INT_MAX;
constexpr int64_t kBoosterLimit = 999;

int At(const std::vector<int>& v, size_t i) { return i < v.size() ? v[i] : 0; }

// Adds the device's change since the base to the server's figure. Server 300, device 180 and base
// 250 give 300 + (180 - 250) = 230. The sum is taken in 64 bits so it cannot overflow before the
// clamp, and both limits fit an int, so the cast keeps the value.
int Merged(int64_t server, int64_t device, int64_t base, int64_t limit) {
  return static_cast<int>(std::clamp<int64_t>(server + (device - base), 0, limit));
}

}  // namespace

int CloudProgress::Stars(int level) const { return level >= 1 ? At(stars, static_cast<size_t>(level - 1)) : 0; }
int CloudProgress::TotalStars() const { return std::accumulate(stars.begin(), stars.end(), 0); }
int CloudProgress::TotalBoosters() const {
  int64_t sum = std::accumulate(record.boosterList.begin(), record.boosterList.end(), int64_t{0});
  return static_cast<int>(std::min<int64_t>(sum, INT_MAX));
}

std::string StarsToJson(const std::vector<int>& stars) {
  std::string s = "[";
  for (size_t i = 0; i < stars.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(stars[i]);
  }
  return s + "]";
}

// One bad entry rejects the whole list, so the caller gets either a complete list or a reason. A
// null why is allowed.
std::optional<std::vector<int>> StarsFromJson(std::string_view text, std::string* why) {
  auto fail = [&](std::string reason) -> std::optional<std::vector<int>> {
    if (why) *why = "\"LevelStars\" " + std::move(reason);
    return std::nullopt;
  };
  std::string error;
  auto root = ParseJson(text, &error);
  if (!root) return fail("is not JSON (" + error + ")");
  if (!root->is_array()) return fail("is not a list");
  if (root->size() > kMaxStarLevels) return fail("holds more than " + std::to_string(kMaxStarLevels) + " levels");
  std::vector<int> stars;
  stars.reserve(root->size());
  for (const auto& v : *root) {
    auto n = JsonWholeIn(v, 0, 3);
    if (!n) return fail("holds something other than 0 to 3 stars");
    stars.push_back(static_cast<int>(*n));
  }
  return stars;
}

ProgressDifference CompareProgress(const CloudProgress& device, const CloudProgress& server) {
  ProgressDifference d;
  auto weigh = [&d](int64_t deviceValue, int64_t serverValue) {
    if (deviceValue > serverValue) d.deviceHasMore = true;
    if (serverValue > deviceValue) d.serverHasMore = true;
  };
  weigh(device.record.nextLevel, server.record.nextLevel);
  weigh(device.record.coin, server.record.coin);
  const size_t kinds = std::max(device.record.boosterList.size(), server.record.boosterList.size());
  for (size_t i = 0; i < kinds; ++i) weigh(At(device.record.boosterList, i), At(server.record.boosterList, i));
  if (server.starsKnown) {
    const size_t levels = std::max(device.stars.size(), server.stars.size());
    for (size_t i = 0; i < levels; ++i) weigh(At(device.stars, i), At(server.stars, i));
  }
  return d;
}

// Starts from the device's copy, so whatever is not overwritten below, such as the stars when the
// server's are unknown, stays as the device has it.
CloudProgress MergeUpward(const CloudProgress& device, const CloudProgress& server, const PlayerData& base) {
  CloudProgress m = device;
  m.record.nextLevel = std::max(device.record.nextLevel, server.record.nextLevel);
  m.record.coin = Merged(server.record.coin, device.record.coin, base.coin, kCoinLimit);
  const size_t kinds = std::max(device.record.boosterList.size(), server.record.boosterList.size());
  m.record.boosterList.resize(kinds);
  for (size_t i = 0; i < kinds; ++i) {
    m.record.boosterList[i] =
        Merged(At(server.record.boosterList, i), At(device.record.boosterList, i), At(base.boosterList, i), kBoosterLimit);
  }
  if (server.starsKnown) {
    m.stars.resize(std::max(device.stars.size(), server.stars.size()));
    for (size_t i = 0; i < m.stars.size(); ++i) m.stars[i] = std::max(At(device.stars, i), At(server.stars, i));
  }
  return m;
}

}  // namespace bg
