// Opens the real game scene headless and writes the screenshots of the special bubbles' cards
// (docs/screenshots/card-*.png): level 13 as a new player sees it two seconds in, every other
// card over the same level, and the note of a locked booster on level 3.
// Usage: bubble_cards_screenshots_helper OUTPUT_DIR
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/storage/preferences.h"
#include "support/screenshot_session.h"
#include "ui/bubble_cards.h"
#include "ui/game_screen.h"

namespace bg {
namespace {

struct Session : test::GameSceneSession {
  explicit Session(int nextLevel) {
    test::StorePlayer(nextLevel);
    BuildGame();
  }
  GameScreen& screen() { return *scene.screen; }
};

std::string FileName(BubbleCard card) {
  std::string name;
  for (char c : std::string(GetBubbleCardText(card).name)) {
    name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return "card-" + name + ".png";
}

}  // namespace
}  // namespace bg

int main(int argc, char** argv) {
  using namespace bg;
  const std::string out = test::OutputFolder(argc, argv);
  {
    Session s(13);
    s.app.RunFor(2.8);  // the goals, then the first of the level's two cards
    for (int shown = 0; shown < 2; ++shown) {
      BubbleCardPopup* card = s.screen().TopPopup<BubbleCardPopup>();
      if (!card) {
        std::printf("level 13 showed %d cards, not 2\n", shown);
        return 1;
      }
      s.Shot(out + "/" + FileName(card->card));
      card->OnOkButtonPressed();
      s.app.RunFor(1.2);
    }
    // The other cards, each over the same level.
    for (int i = 0; i < kNumBubbleCards; ++i) {
      const auto card = static_cast<BubbleCard>(i);
      if (card == BubbleCard::HorizontalBomb || card == BubbleCard::ColorBomb) continue;
      s.screen().OpenPopup<BubbleCardPopup>(std::string(BubbleCardPopup::kPath),
                                            [card](BubbleCardPopup& p) { p.Initialize(card); });
      s.app.RunFor(1.0);
      s.Shot(out + "/" + FileName(card));
      s.screen().CloseCurrentPopup();
      s.app.RunFor(1.0);
    }
  }
  {
    Session s(3);
    s.app.RunFor(2.5);
    test::Click(s.app.world(), "BoosterSuperAim");
    s.app.RunFor(0.6);
    s.Shot(out + "/booster-locked-note.png");
  }
  return 0;
}
