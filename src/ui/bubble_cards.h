#pragma once
// The cards that introduce the special bubbles: the first level with a stone, an iron, sticky
// or void bubble, ice, a cloud, a fish, leaves or a bomb in its grid shows one card for each
// kind the player has not met yet, one after the other, once per player. The kinds a player has
// seen are kept as one number in the preferences store ("bubble_cards_seen", a bit per card),
// written once, when a level's first card opens.

#include <string_view>
#include <vector>

#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class BaseScreen;
struct LevelInfo;

// The kinds with a card, in the order a level shows them. The values are the bits of the
// stored number: never renumber, only append.
enum class BubbleCard : int {
  Leaf = 0,
  Ice = 1,
  Cloud = 2,
  Stone = 3,
  Bomb = 4,
  Iron = 5,
  Sticky = 6,
  Void = 7,
  Fish = 8,
  HorizontalBomb = 9,
  ColorBomb = 10,
};
inline constexpr int kNumBubbleCards = 11;
constexpr int BubbleCardBit(BubbleCard card) { return 1 << static_cast<int>(card); }

struct BubbleCardText {
  const char* ribbon;       // the dialog's title
  const char* name;
  const char* description;  // one line of what it does
};
const BubbleCardText& GetBubbleCardText(BubbleCard card);

// The bits of every card kind found in the level (its grid, and its leaves when it has a leaves
// goal).
int BubbleCardsInLevel(const LevelInfo& level);
// The cards the level shows a player who has seen the cards of `seenBits`, in showing order.
std::vector<BubbleCard> NewBubbleCards(const LevelInfo& level, int seenBits);

// The stored bits of the cards seen (bits of unknown cards are dropped), and the one write that
// adds `bits` to them.
int SeenBubbleCards();
bool MarkBubbleCardsSeen(int bits);

// The one write that adds every card of `cards`; the level's start makes it as the first of
// them opens, and shows them one after the other, each once no other popup is open.
bool MarkBubbleCardsSeen(const std::vector<BubbleCard>& cards);
void OpenBubbleCard(BaseScreen& screen, BubbleCard card);

// One card: the bubble drawn as on the field (with its cover, or with a leaf above it), its
// name and what it does.
class BubbleCardPopup : public Popup {
 public:
  static constexpr std::string_view kPath = "Popups/BubbleCardPopup";

  Ref<Image> bubbleImage, coverImage, leafImage;
  Ref<Text> ribbonText, nameText, descriptionText;
  BubbleCard card = BubbleCard::Stone;

  void Initialize(BubbleCard shown);
  void OnOkButtonPressed();
};

// Registers "Popups/BubbleCardPopup".
void RegisterBubbleCardTemplate();

}  // namespace bg
