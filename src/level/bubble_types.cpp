/*
 * Turns bubble kinds into their names and back through one name table per enum. A value's number
 * is its position in the table, so ToString indexes the table and the Parse functions search it
 * for the position. Both directions share the same table and so cannot disagree. The returned
 * views point at string literals and stay valid for the whole run.
 */
#include "level/bubble_types.h"

#include <array>

namespace bg {

namespace {

// Order must follow the enum. A missing entry still compiles and leaves an empty last slot, which
// an empty name would then match.
constexpr std::array<std::string_view, kNumColorBubbleTypes> kColorNames = {
    "Black", "Blue", "Brown", "Green", "Orange", "Pink", "Purple", "Red", "White", "Yellow"};
constexpr std::array<std::string_view, kNumRandomBubbleTypes> kRandomNames = {
    "Random1", "Random2", "Random3", "Random4", "Random5",
    "Random6", "Random7", "Random8", "Random9", "Random10"};
constexpr std::array<std::string_view, kNumBoosterBubbleTypes> kBoosterNames = {
    "Bomb", "HorizontalBomb", "ColorBomb"};
// HorizontalBomb is 2 here but 1 in kBoosterNames, so an index from one table must not be used in
// the other.
constexpr std::array<std::string_view, kNumPurchasableBoosterBubbleTypes> kPurchasableNames = {
    "SuperAim", "RainbowBubble", "HorizontalBomb", "CircleBomb", "ColorBomb"};
constexpr std::array<std::string_view, kNumBlockerBubbleTypes> kBlockerNames = {
    "Stone", "IronBubble", "VoidBubble", "StickyBubble"};
constexpr std::array<std::string_view, kNumCoverTypes> kCoverNames = {"None", "Ice", "Cloud"};
constexpr std::array<std::string_view, kNumCollectableBubbleTypes> kCollectableNames = {"Fish"};

template <class E, size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, E v) {
  auto i = static_cast<int>(v);
  // The range check comes before the lookup, so a bad number such as 3 for CoverType gives an
  // empty view instead of a read past the end.
  return i >= 0 && static_cast<size_t>(i) < N ? names[static_cast<size_t>(i)] : std::string_view{};
}

template <class E, size_t N>
std::optional<E> ValueOf(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i) {
    // Matching is case-sensitive: "Green" stops at i = 3 and gives ColorBubbleType::Green, while
    // "green" runs through to nullopt.
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view ToString(ColorBubbleType v) { return NameOf(kColorNames, v); }
std::string_view ToString(RandomBubbleType v) { return NameOf(kRandomNames, v); }
std::string_view ToString(BoosterBubbleType v) { return NameOf(kBoosterNames, v); }
std::string_view ToString(PurchasableBoosterBubbleType v) { return NameOf(kPurchasableNames, v); }
std::string_view ToString(BlockerBubbleType v) { return NameOf(kBlockerNames, v); }
std::string_view ToString(CoverType v) { return NameOf(kCoverNames, v); }
std::string_view ToString(CollectableBubbleType v) { return NameOf(kCollectableNames, v); }

std::optional<ColorBubbleType> ParseColorBubbleType(std::string_view name) {
  return ValueOf<ColorBubbleType>(kColorNames, name);
}
std::optional<RandomBubbleType> ParseRandomBubbleType(std::string_view name) {
  return ValueOf<RandomBubbleType>(kRandomNames, name);
}
std::optional<PurchasableBoosterBubbleType> ParsePurchasableBoosterBubbleType(std::string_view name) {
  return ValueOf<PurchasableBoosterBubbleType>(kPurchasableNames, name);
}
std::optional<CollectableBubbleType> ParseCollectableBubbleType(std::string_view name) {
  return ValueOf<CollectableBubbleType>(kCollectableNames, name);
}

}  // namespace bg
