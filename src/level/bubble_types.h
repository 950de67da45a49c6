#pragma once
// The bubble kinds of the game. Their numbers are stored in level files and in preferences and
// index the pool lists, so every value is fixed: never renumber, only append.

#include <cstdint>
#include <optional>
#include <string_view>

namespace bg {

enum class ColorBubbleType : int32_t {
  Black = 0,
  Blue = 1,
  Brown = 2,
  Green = 3,
  Orange = 4,
  Pink = 5,
  Purple = 6,
  Red = 7,
  White = 8,
  Yellow = 9,
};

enum class RandomBubbleType : int32_t {
  Random1 = 0,
  Random2 = 1,
  Random3 = 2,
  Random4 = 3,
  Random5 = 4,
  Random6 = 5,
  Random7 = 6,
  Random8 = 7,
  Random9 = 8,
  Random10 = 9,
};

enum class BoosterBubbleType : int32_t { Bomb = 0, HorizontalBomb = 1, ColorBomb = 2 };

enum class PurchasableBoosterBubbleType : int32_t {
  SuperAim = 0,
  RainbowBubble = 1,
  HorizontalBomb = 2,
  CircleBomb = 3,
  ColorBomb = 4,
};

enum class BlockerBubbleType : int32_t { Stone = 0, IronBubble = 1, VoidBubble = 2, StickyBubble = 3 };

enum class CoverType : int32_t { None = 0, Ice = 1, Cloud = 2 };

enum class CollectableBubbleType : int32_t { Fish = 0 };

// How many values each kind has (the length of the pool list indexed by it).
inline constexpr int kNumColorBubbleTypes = 10;
inline constexpr int kNumRandomBubbleTypes = 10;
inline constexpr int kNumBoosterBubbleTypes = 3;
inline constexpr int kNumPurchasableBoosterBubbleTypes = 5;
inline constexpr int kNumBlockerBubbleTypes = 4;
inline constexpr int kNumCoverTypes = 3;
inline constexpr int kNumCollectableBubbleTypes = 1;

// The value names ("Red", "Random2", "IronBubble"). An out-of-range value gives "".
std::string_view ToString(ColorBubbleType v);
std::string_view ToString(RandomBubbleType v);
std::string_view ToString(BoosterBubbleType v);
std::string_view ToString(PurchasableBoosterBubbleType v);
std::string_view ToString(BlockerBubbleType v);
std::string_view ToString(CoverType v);
std::string_view ToString(CollectableBubbleType v);

// Exact value names back to values; nullopt for anything else.
std::optional<ColorBubbleType> ParseColorBubbleType(std::string_view name);
std::optional<RandomBubbleType> ParseRandomBubbleType(std::string_view name);
std::optional<PurchasableBoosterBubbleType> ParsePurchasableBoosterBubbleType(std::string_view name);
std::optional<CollectableBubbleType> ParseCollectableBubbleType(std::string_view name);

template <class E>
constexpr int ToIndex(E v) {
  return static_cast<int>(v);
}

}  // namespace bg
