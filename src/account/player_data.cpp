/*
 * Writes the player record as JSON text and reads it back with three degrees of strictness.
 * FromJson wants the required members present but pulls counts into range, InGameRanges also
 * refuses values outside the game's limits, and Recover scans damaged text and lays what it finds
 * over a fallback record. Nothing here touches storage: callers pass text in and get a record, a
 * verdict or an error message back.
 */
#include "account/player_data.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

#include "account/record_limits.h"
#include "level/game_configuration.h"
#include "platform/core/log.h"
#include "platform/storage/json.h"

namespace bg {

PlayerData PlayerData::Default(const GameConfiguration& config) {
  PlayerData d;
  d.coin = config.InitialCoins;
  d.nextLevel = 1;
  d.boosterList.assign(kNumPurchasableBoosterBubbleTypes, 3);
  return d;
}

std::string PlayerData::ToJson() const {
  // Put together by hand, with no escaping needed because the values are all integers, for example
  // {"coin":120,"nextLevel":7,"boosterList":[3,3,3,3,3]}.
  std::string s = "{\"coin\":" + std::to_string(coin) + ",\"nextLevel\":" + std::to_string(nextLevel) +
                  ",\"boosterList\":[";
  for (size_t i = 0; i < boosterList.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(boosterList[i]);
  }
  s += ']';
  // Left out at 0, so a record that was never reset has just the three members; FromJson accepts
  // its absence.
  if (progressResets > 0) s += ",\"progressResets\":" + std::to_string(progressResets);
  return s + "}";
}

std::optional<PlayerData> PlayerData::FromJson(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<PlayerData> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::string parseError;
  auto root = ParseJson(text, &parseError);
  if (!root) return fail(parseError);
  if (!root->is_object()) return fail("not a JSON object");
  PlayerData d;
  // Counts are read whole and never wrapped: a negative or absurd one (a damaged copy, a number
  // that overflowed elsewhere) is kept at the nearest end of the game's range, and logged.
  auto count = [](const nlohmann::json& value, std::string_view what) -> std::optional<int> {
    // The full 64-bit range is read first and narrowed afterwards, so the log can name the number
    // found: -40 is kept as 0, and 3000000000 as 2147483647.
    auto raw = JsonWholeIn(value, INT64_MIN, INT64_MAX, JsonRange::Clamp);
    if (!raw) return std::nullopt;
    const int64_t kept = std::clamp<int64_t>(*raw, 0, INT_MAX);
    if (kept != *raw) {
      Log::Warning("player record: " + std::string(what) + " read as " + std::to_string(*raw) + ", kept as " +
                   std::to_string(kept));
    }
    return static_cast<int>(kept);
  };
  auto coinMember = root->find("coin");
  auto coin = coinMember == root->end() ? std::nullopt : count(*coinMember, "\"coin\"");
  if (!coin) return fail("\"coin\" missing or not a whole number");
  d.coin = *coin;
  auto nextMember = root->find("nextLevel");
  auto next = nextMember == root->end() ? std::nullopt : JsonWholeIn(*nextMember, INT64_MIN, INT64_MAX, JsonRange::Clamp);
  // Unlike the counts, a level below 1 is not pulled into range: 0 or -5 fails the whole record,
  // while one too large is capped below.
  if (!next || *next < 1) return fail("\"nextLevel\" missing or not a level number");
  d.nextLevel = static_cast<int>(std::min<int64_t>(*next, INT_MAX));  // past the last level: all done
  const nlohmann::json* list = JsonArrayAtMost(*root, "boosterList", kMaxBoosterKinds);
  if (!list) return fail("\"boosterList\" missing, not a list or longer than " + std::to_string(kMaxBoosterKinds));
  for (const auto& v : *list) {
    auto n = count(v, "a booster count");
    if (!n) return fail("\"boosterList\" holds something other than whole numbers");
    d.boosterList.push_back(*n);
  }
  // A longer list passes and is kept in full, up to kMaxBoosterKinds; a shorter one would leave
  // some booster types without a count.
  if (d.boosterList.size() < static_cast<size_t>(kNumPurchasableBoosterBubbleTypes)) {
    return fail("\"boosterList\" holds fewer than five counts");
  }
  // May be absent, but if it is there and unreadable the record fails rather than passing as one
  // that was never reset.
  if (auto resets = root->find("progressResets"); resets != root->end()) {
    auto n = JsonWholeIn(*resets, 0, INT_MAX);
    if (!n) return fail("\"progressResets\" is not a whole number from 0 up");
    d.progressResets = static_cast<int>(*n);
  }
  // Cleared on success, so a message from an earlier call with the same string does not linger.
  if (error) error->clear();
  return d;
}

bool PlayerData::InGameRanges(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  // Passing this first guarantees that the text parses and holds the members, which the unchecked
  // dereference and the at() calls below rely on.
  if (!FromJson(text, error)) return false;
  // Parsed again because FromJson has already adjusted its result: a coin of -5 would show there
  // as 0, while the raw value is refused here.
  const auto root = ParseJson(text);
  auto within = [](const nlohmann::json& value, int64_t lo, int64_t hi) {
    return JsonWholeIn(value, lo, hi, JsonRange::Refuse).has_value();
  };
  if (!within(root->at("coin"), 0, kMaxCoins)) {
    return fail("\"coin\" is outside 0.." + std::to_string(kMaxCoins));
  }
  if (!within(root->at("nextLevel"), 1, kMaxRecordNextLevel)) {
    return fail("\"nextLevel\" is outside 1.." + std::to_string(kMaxRecordNextLevel));
  }
  for (const auto& count : root->at("boosterList")) {
    if (!within(count, 0, kMaxBoosterStock)) {
      return fail("a booster count is outside 0.." + std::to_string(kMaxBoosterStock));
    }
  }
  if (error) error->clear();
  return true;
}

namespace {

// A whole number written at `text[i]` (after white space), within int range.
std::optional<int> NumberAt(std::string_view text, size_t& i) {
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t end = i;
  if (end < text.size() && text[end] == '-') ++end;
  // At most 11 digits are taken, which a 64-bit value always holds. A longer number such as
  // 123456789012 is cut to 12345678901, still above INT_MAX, and so refused.
  const size_t digits = end;
  while (end < text.size() && end - digits < 11 && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == digits) return std::nullopt;
  int64_t value = 0;
  auto [p, ec] = std::from_chars(text.data() + i, text.data() + end, value);
  if (ec != std::errc() || value < INT_MIN || value > INT_MAX) return std::nullopt;
  // Moves the caller's position just past the digits, so the booster loop can look for the comma
  // from there.
  i = static_cast<size_t>(p - text.data());
  return static_cast<int>(value);
}

// Where the value of "member" starts in the text (after its colon), or npos.
size_t ValueOf(std::string_view text, std::string_view member) {
  // The quotes are part of the search, so "coin" does not match inside "coins". Only the first
  // match is tried.
  const std::string quoted = "\"" + std::string(member) + "\"";
  size_t at = text.find(quoted);
  if (at == std::string_view::npos) return at;
  at += quoted.size();
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at >= text.size() || text[at] != ':') return std::string_view::npos;
  // In {"coin":12 the name is found at 1, the colon at 7, and 8 is returned.
  return at + 1;
}

}  // namespace

// Members that cannot be read keep the fallback's value. With a fallback of five 3s, the cut text
// {"coin":50,"nextLevel":4,"boosterList":[2,1 gives 50 coins, level 4 and boosters 2, 1, 3, 3, 3,
// with found.boosters at 2.
PlayerData PlayerData::Recover(std::string_view text, const PlayerData& fallback, Salvage* read) {
  PlayerData d = fallback;
  Salvage found;
  // Read as text rather than as JSON: a record cut short, or with one bad member, still shows
  // the members written before the damage.
  if (size_t at = ValueOf(text, "coin"); at != std::string_view::npos) {
    // A negative number is ignored here, not raised to 0 as in FromJson, so the fallback's coins
    // stand.
    if (auto v = NumberAt(text, at); v && *v >= 0) {
      d.coin = *v;
      found.coin = true;
    }
  }
  if (size_t at = ValueOf(text, "nextLevel"); at != std::string_view::npos) {
    if (auto v = NumberAt(text, at); v && *v >= 1) {
      d.nextLevel = *v;
      found.nextLevel = true;
    }
  }
  if (size_t at = ValueOf(text, "boosterList"); at != std::string_view::npos) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && text[at] == '[') {
      ++at;
      // Bounded by the fallback's list, whose length the result keeps; further counts in the text
      // are ignored.
      for (size_t i = 0; i < d.boosterList.size(); ++i) {
        auto v = NumberAt(text, at);
        // The first unreadable count ends the list, since a later one could no longer be matched
        // to its booster type by position.
        if (!v || *v < 0) break;
        d.boosterList[i] = *v;
        ++found.boosters;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at >= text.size() || text[at] != ',') break;
        ++at;
      }
    }
  }
  // Taken over when readable but not reported in Salvage.
  if (size_t at = ValueOf(text, "progressResets"); at != std::string_view::npos) {
    if (auto v = NumberAt(text, at); v && *v >= 0) d.progressResets = *v;
  }
  if (read) *read = found;
  return d;
}

}  // namespace bg
