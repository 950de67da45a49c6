/*
 * Finds which special bubbles a level contains, works out which of them the player has not met,
 * and shows a card for one of them. Kinds travel as bits: the grid scan joins them into one
 * number, the stored number of seen kinds is taken away, and what is left becomes an ordered list.
 * Opening a card does not record it, so the caller must also mark the cards as seen. The popup
 * draws its card from the same sprites as the field, with the cover and leaf switched on or off to
 * suit.
 */
#include "ui/bubble_cards.h"

#include "level/bubble_templates.h"
#include "level/level_goal.h"
#include "level/level_info.h"
#include "level/preference_keys.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "ui/base_screen.h"
#include "ui/popup_templates.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

// With 11 cards this is 2047, bits 0 to 10 set. It grows with kNumBubbleCards, so that count must
// be raised when a card is added or the new bit is masked away.
constexpr int kAllCardBits = (1 << kNumBubbleCards) - 1;

// Gives at most one bit per tile, and 0 for an empty cell or a plain bubble. The cover is tested
// first, so an iced or clouded bubble counts as its cover.
int CardBitsOf(const TileInfo* tile) {
  if (!tile) return 0;
  CoverType cover = CoverType::None;
  if (auto* b = dynamic_cast<const BubbleTileInfo*>(tile)) cover = b->CoverType;
  if (auto* r = dynamic_cast<const RandomBubbleTileInfo*>(tile)) cover = r->CoverType;
  if (cover == CoverType::Ice) return BubbleCardBit(BubbleCard::Ice);
  if (cover == CoverType::Cloud) return BubbleCardBit(BubbleCard::Cloud);
  if (auto* b = dynamic_cast<const BlockerTileInfo*>(tile)) {
    // A kind without a case leaves the switch and ends at the final 0, so it simply has no card.
    switch (b->BubbleType) {
      case BlockerBubbleType::Stone: return BubbleCardBit(BubbleCard::Stone);
      case BlockerBubbleType::IronBubble: return BubbleCardBit(BubbleCard::Iron);
      case BlockerBubbleType::VoidBubble: return BubbleCardBit(BubbleCard::Void);
      case BlockerBubbleType::StickyBubble: return BubbleCardBit(BubbleCard::Sticky);
    }
  }
  if (auto* b = dynamic_cast<const BoosterTileInfo*>(tile)) {
    switch (b->BubbleType) {
      case BoosterBubbleType::Bomb: return BubbleCardBit(BubbleCard::Bomb);
      case BoosterBubbleType::HorizontalBomb: return BubbleCardBit(BubbleCard::HorizontalBomb);
      case BoosterBubbleType::ColorBomb: return BubbleCardBit(BubbleCard::ColorBomb);
    }
  }
  // The kind of collectable is not looked at: each one leads to the Fish card.
  if (dynamic_cast<const CollectableTileInfo*>(tile)) return BubbleCardBit(BubbleCard::Fish);
  return 0;
}

}  // namespace

// The table is indexed by the enum's value, so its rows must stay in the order of BubbleCard, and
// a new card needs its row at the same position. A value outside the table gets the first row, so
// the returned reference is valid for any input.
const BubbleCardText& GetBubbleCardText(BubbleCard card) {
  static constexpr BubbleCardText kTexts[kNumBubbleCards] = {
      {"New Goal!", "Leaves", "Pop the top bubble under a leaf to set the leaf free"},
      {"New Cover!", "Ice", "The first pop only breaks the ice: pop the bubble again"},
      {"New Cover!", "Cloud", "It hides a bubble's colour until a shot lands next to it"},
      {"New Bubble!", "Stone", "Pop a bubble next to a stone and the stone breaks too"},
      {"New Bubble!", "Bomb", "Land a shot next to it to blow up the bubbles around it"},
      {"New Bubble!", "Iron bubble", "Nothing breaks iron: pop what holds it up to make it fall"},
      {"New Bubble!", "Sticky bubble", "It never falls, and holds up the bubbles stuck to it"},
      {"New Bubble!", "Void bubble", "Pop a bubble next to it and the void turns that colour"},
      {"New Bubble!", "Fish", "Make the fish fall, or blast it, to bring it home"},
      {"New Bubble!", "Horizontal bomb", "Land a shot next to it to clear its row"},
      {"New Bubble!", "Color bomb", "Land a shot next to it: every bubble of the shot's colour pops"},
  };
  const int i = static_cast<int>(card);
  return kTexts[i >= 0 && i < kNumBubbleCards ? i : 0];
}

// Bits are joined with OR, so a kind counts once however often it occurs: two stones and one iced
// bubble give 8 | 2 = 10.
int BubbleCardsInLevel(const LevelInfo& level) {
  int bits = 0;
  for (const LevelRow& row : level.Tiles) {
    for (const auto& tile : row.Tiles) bits |= CardBitsOf(tile.get());
  }
  // Leaves hang above the top row of a level with a leaves goal.
  if (level.HasGoal<CollectLeavesGoal>()) bits |= BubbleCardBit(BubbleCard::Leaf);
  return bits;
}

std::vector<BubbleCard> NewBubbleCards(const LevelInfo& level, int seenBits) {
  // Keeps the bits that are in the level but not yet seen: level 10 with seen 2 leaves 8, which is
  // the Stone card alone.
  const int fresh = BubbleCardsInLevel(level) & ~seenBits;
  std::vector<BubbleCard> cards;
  // Walking the bits upwards is what puts the cards in showing order.
  for (int i = 0; i < kNumBubbleCards; ++i) {
    if (fresh & (1 << i)) cards.push_back(static_cast<BubbleCard>(i));
  }
  return cards;
}

int SeenBubbleCards() { return Preferences::GetInt(PreferenceKeys::BubbleCardsSeen, 0) & kAllCardBits; }

// Merges with the stored bits, so a card once seen stays seen: stored 2 plus 8 writes 10. The
// result is that of the write, so a caller can tell when it failed.
bool MarkBubbleCardsSeen(int bits) {
  return Preferences::SetInt(PreferenceKeys::BubbleCardsSeen, (SeenBubbleCards() | bits) & kAllCardBits);
}

// Collects the bits first so that several cards cost a single write. An empty list still writes
// the stored value back.
bool MarkBubbleCardsSeen(const std::vector<BubbleCard>& cards) {
  int bits = 0;
  for (BubbleCard c : cards) bits |= BubbleCardBit(c);
  return MarkBubbleCardsSeen(bits);
}

// The popup is created on a later frame, so the card is captured by value and applied once the
// popup exists.
void OpenBubbleCard(BaseScreen& screen, BubbleCard card) {
  screen.OpenPopup<BubbleCardPopup>(std::string(BubbleCardPopup::kPath),
                                    [card](BubbleCardPopup& popup) { popup.Initialize(card); });
}

// --- the card

void BubbleCardPopup::Initialize(BubbleCard shown) {
  // Runs more than once on the same popup: the builder fills in a default card and the opener then
  // sets the real one. Each picture's visibility, and the bubble's size and place, must therefore
  // be set for both cases, or the earlier card would show through.
  card = shown;
  const BubbleCardText& text = GetBubbleCardText(shown);
  if (Text* t = ribbonText.get()) t->text = text.ribbon;
  if (Text* t = nameText.get()) t->text = text.name;
  if (Text* t = descriptionText.get()) t->text = text.description;

  // The bubble as the field draws it; a cover wears its own, larger picture over a colour
  // bubble, and a leaf hangs above a top-row bubble.
  Sprite bubble;
  CoverType cover = CoverType::None;
  switch (shown) {
    case BubbleCard::Leaf: bubble = BubbleTemplates::ColorSprite(ColorBubbleType::Green); break;
    case BubbleCard::Ice:
      bubble = BubbleTemplates::ColorSprite(ColorBubbleType::Blue);
      cover = CoverType::Ice;
      break;
    case BubbleCard::Cloud:
      bubble = BubbleTemplates::ColorSprite(ColorBubbleType::Red);
      cover = CoverType::Cloud;
      break;
    case BubbleCard::Stone: bubble = BubbleTemplates::BlockerSprite(BlockerBubbleType::Stone); break;
    case BubbleCard::Iron: bubble = BubbleTemplates::BlockerSprite(BlockerBubbleType::IronBubble); break;
    case BubbleCard::Sticky: bubble = BubbleTemplates::BlockerSprite(BlockerBubbleType::StickyBubble); break;
    case BubbleCard::Void: bubble = BubbleTemplates::BlockerSprite(BlockerBubbleType::VoidBubble); break;
    case BubbleCard::Fish: bubble = BubbleTemplates::CollectableSprite(CollectableBubbleType::Fish); break;
    case BubbleCard::Bomb: bubble = BubbleTemplates::BoosterSprite(BoosterBubbleType::Bomb); break;
    case BubbleCard::HorizontalBomb: bubble = BubbleTemplates::BoosterSprite(BoosterBubbleType::HorizontalBomb); break;
    case BubbleCard::ColorBomb: bubble = BubbleTemplates::BoosterSprite(BoosterBubbleType::ColorBomb); break;
  }
  const bool leaf = shown == BubbleCard::Leaf;
  constexpr float kBubble = 72;  // units across a bubble, before the picture's own scale
  if (Image* image = bubbleImage.get()) {
    image->sprite = bubble;
    auto& rect = RectTransform::Of(image->gameObject());
    // Under a leaf the bubble shrinks to 57.6 units and moves down 20, which makes room for the
    // leaf placed above the centre.
    rect.sizeDelta = leaf ? Vec2{kBubble * 0.8f, kBubble * 0.8f} : Vec2{kBubble, kBubble};
    rect.anchoredPosition = leaf ? Vec2{0, -20} : Vec2{};
  }
  if (Image* image = coverImage.get()) {
    Sprite sprite = BubbleTemplates::CoverSprite(cover);
    // A cover without a picture hides the object, which keeps an empty image from being drawn over
    // the bubble.
    image->gameObject().SetActive(static_cast<bool>(sprite));
    // The bubble is tested too because its width is the divisor below.
    if (sprite && bubble) {
      image->sprite = sprite;
      // The cover is drawn larger than its bubble by the same share as on the field.
      const float share = sprite.size().x / bubble.size().x;
      // For example, a cover 100 wide over a bubble 80 wide has a share of 1.25 and is drawn 90
      // units across. The width's share is used for both sides, so the result is square.
      RectTransform::Of(image->gameObject()).sizeDelta = Vec2{kBubble * share, kBubble * share};
    }
  }
  if (Image* image = leafImage.get()) image->gameObject().SetActive(leaf);
}

void BubbleCardPopup::OnOkButtonPressed() {
  if (TakeAction()) Close();
}

namespace {

// Takes the shared intro card and adds three layers to its picture area, in the order bubble,
// cover, leaf. Of the card's parts only the title may be absent; the others are used without a
// test.
GameObject& BuildBubbleCard(World& world, Transform* parent) {
  IntroCard parts = BuildIntroCard(world, parent, "BubbleCardPopup", "New Bubble!", "Picture");
  auto& popup = parts.root->AddComponent<BubbleCardPopup>();
  Transform* picture = &parts.picture->transform();
  popup.bubbleImage = Ref<Image>(ui::AddImage(ui::Node(world, "Bubble", picture), Sprite{}));
  popup.coverImage = Ref<Image>(ui::AddImage(ui::Node(world, "Cover", picture), Sprite{}));
  popup.leafImage = Ref<Image>(ui::AddImage(ui::Node(world, "Leaf", picture, {0.5f, 0.5f}, {56, 56}, {0, 38}), UiArt::Leaf()));
  if (parts.title) popup.ribbonText = Ref<Text>(*parts.title);
  popup.nameText = Ref<Text>(*parts.name);
  popup.descriptionText = Ref<Text>(*parts.description);
  ui::OnClick(*parts.okButton, popup, [](BubbleCardPopup& p) { p.OnOkButtonPressed(); });
  // Must follow the assignments above, since Initialize skips refs that are not set.
  popup.Initialize(BubbleCard::Stone);
  return *parts.root;
}

}  // namespace

void RegisterBubbleCardTemplate() { Resources::RegisterTemplate(std::string(BubbleCardPopup::kPath), BuildBubbleCard); }

}  // namespace bg
