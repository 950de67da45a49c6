// The cards that introduce the special bubbles, and the note of a locked booster: which kinds
// the shipped levels bring in for a player going through them in order, the cards of a level
// one after the other before its booster introduction, stored once and never shown again.
#include "ui/bubble_cards.h"

#include <algorithm>
#include <fstream>

#include "level/file_utils.h"
#include "level/level_info.h"
#include "ui/game_flow_fixture.h"
#include "ui/level_popups.h"
#include "ui/level_widgets.h"
#include "ui/locked_booster_note.h"

namespace bg::test {
namespace {

using C = BubbleCard;

TEST(BubbleCards, TheShippedLevelsIntroduceEachKindOnceInOrder) {
  struct Case {
    int level;
    std::vector<BubbleCard> cards;
  };
  const Case cases[] = {
      {1, {}},          {2, {}},           {3, {}},         {4, {C::Leaf}},   {5, {C::Ice}},
      {6, {C::Cloud}},  {7, {C::Stone}},   {8, {C::Bomb}},  {9, {C::Iron}},   {10, {C::Sticky}},
      {11, {C::Void}},  {12, {C::Fish}},   {13, {C::HorizontalBomb, C::ColorBomb}}, {14, {}},
  };
  int seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    std::unique_ptr<LevelInfo> level = FileUtils::LoadLevel(c.level);
    ASSERT_TRUE(level);
    EXPECT_EQ(NewBubbleCards(*level, seen), c.cards);
    seen |= BubbleCardsInLevel(*level);
  }
  EXPECT_EQ(seen, (1 << kNumBubbleCards) - 1) << "by level 13 every kind has had its card";

  // A player who starts further on meets every kind of that level at once, in the same order.
  std::unique_ptr<LevelInfo> level24 = FileUtils::LoadLevel(24);
  ASSERT_TRUE(level24);
  const std::vector<BubbleCard> all = NewBubbleCards(*level24, 0);
  ASSERT_GE(all.size(), 2u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_TRUE(NewBubbleCards(*level24, BubbleCardsInLevel(*level24)).empty());
}

class BubbleCardFlowTest : public GameFlowTest {
 protected:
  void WriteRow(int number, const std::string& row, const std::string& goal = "5 Red") {
    std::ofstream(dir / "levels" / (std::to_string(number) + ".json"))
        << "{\"number\": " << number << R"(, "columns": 10, "shots": 9, "stars": [50, 100, 150], "colors": ["Red"],
             "boosters": [], "goals": [")" << goal << "\"], \"rows\": [\"" << row << "\"]}";
  }
  BubbleCardPopup* TopCard() { return screen().TopPopup<BubbleCardPopup>(); }
};

TEST_F(BubbleCardFlowTest, ALevelShowsItsNewCardsOneAfterTheOtherThenItsBoosterAndStoresThemOnce) {
  // Level 11 brings in the horizontal bomb booster; its grid holds ice, a void and a row bomb.
  WriteRow(11, "R R Ri vo R hb R R R R");
  Open(11);
  app.RunFor(0.6);  // 2 s after the scene started, as the tutorials
  ASSERT_TRUE(TopCard());
  EXPECT_EQ(TopCard()->card, BubbleCard::Ice);
  EXPECT_EQ(TopCard()->nameText->text, "Ice");
  EXPECT_EQ(Popups().size(), 1u) << "one card at a time";
  EXPECT_EQ(SeenBubbleCards(), BubbleCardBit(C::Ice) | BubbleCardBit(C::Void) | BubbleCardBit(C::HorizontalBomb))
      << "the level's cards are stored together as the first one opens";
  EXPECT_FALSE(screen().CanPlayerShoot());

  // The button acts once: a second tap in the click delay does not close the next card.
  Click("OkButton");
  Click("OkButton");
  ASSERT_TRUE(app.RunUntil([&] { return TopCard() && TopCard()->card == BubbleCard::Void; }, 2));
  EXPECT_EQ(Popups().size(), 1u);
  Press("OkButton");
  ASSERT_TRUE(app.RunUntil([&] { return TopCard() && TopCard()->card == BubbleCard::HorizontalBomb; }, 2));
  EXPECT_EQ(TopCard()->nameText->text, "Horizontal bomb");
  Press("OkButton");
  ASSERT_TRUE(WaitForPopup("Popups/NewBubbleIntroPopup", 2)) << "the booster comes after the bubbles";
  EXPECT_EQ(screen().TopPopup<BoosterTutorialIntroPopup>()->boosterNameText->text, "Horizontal bomb");
  Press("OkButton");
  app.RunFor(0.7);
  EXPECT_TRUE(Popups().empty());
  EXPECT_TRUE(screen().CanPlayerShoot());

  // The same level again, from a fresh scene: the goals only, every card and the booster's
  // introduction have been shown once; the pause popup offers the introduction again.
  app.world().RegisterScene("none", [](World&) {});
  app.world().LoadSceneImmediate("none");
  Open(11);
  EXPECT_TRUE(screen().CanPlayerShoot());
  app.RunFor(3);
  EXPECT_TRUE(Popups().empty());
  Press("PauseButton");
  app.RunFor(0.1);
  Press("HelpButton");
  ASSERT_TRUE(WaitForPopup("Popups/NewBubbleIntroPopup", 1));
  EXPECT_EQ(screen().TopPopup<BoosterTutorialIntroPopup>()->boosterNameText->text, "Horizontal bomb");
}

TEST_F(BubbleCardFlowTest, CardsWaitForTheGoalsToGoAndLeavesComeWithTheirGoal) {
  WriteRow(3, "R R R R R R R R R R", "4 Leaves");
  Build(3);
  ASSERT_TRUE(WaitForPopup("Popups/LevelGoalsPopup", 1));
  app.RunFor(1.0);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/LevelGoalsPopup"}) << "never over the goals";
  EXPECT_EQ(SeenBubbleCards(), 0) << "nothing is stored before its card shows";
  ASSERT_TRUE(app.RunUntil([&] { return TopCard() != nullptr; }, 2));
  EXPECT_EQ(Popups().size(), 1u);
  EXPECT_EQ(TopCard()->card, BubbleCard::Leaf);
  EXPECT_TRUE(TopCard()->leafImage->gameObject().activeSelf());
  EXPECT_EQ(SeenBubbleCards(), BubbleCardBit(C::Leaf));
  EXPECT_FALSE(screen().CanPlayerShoot());
}

TEST_F(BubbleCardFlowTest, ALockedBoosterTappedSaysFromWhichLevelItOpens) {
  struct Case {
    int level;
    const char* button;
    const char* note;
  };
  const Case cases[] = {{3, "BoosterSuperAim", "Opens at level 5"},
                        {12, "BoosterColorBomb", "Opens at level 21"},
                        {30, "BoosterSuperAim", "Not in this level"}};
  app.world().RegisterScene("none", [](World&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    app.world().LoadSceneImmediate("none");
    WriteRow(c.level, "R R R R R R R R R R");
    Open(c.level);
    Press(c.button);
    GameObject* note = Find(*screen().Canvas, std::string("LockedNoteFor") + c.button);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetComponent<NoteBubble>()->text->text, c.note);
    EXPECT_TRUE(Popups().empty()) << "no booster offer for a locked booster";
    app.RunFor(NoteBubble::kSeconds + 0.1);
    EXPECT_FALSE(note->activeSelf()) << "the note goes after a moment";
  }
}

}  // namespace
}  // namespace bg::test
