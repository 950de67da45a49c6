// The coin shop, the buy-lives popup and the two header widgets, on a bare screen.
#include <gtest/gtest.h>

#include <optional>

#include "ui/buy_coins_popup.h"
#include "ui/buy_lives_popup.h"
#include "economy/check_for_free_lives.h"
#include "ui/economy_templates.h"
#include "ui/header_widgets.h"
#include "economy/economy_fixture.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"
#include "ui/popup_templates.h"

namespace bg::test {
namespace {

// Depth-first, each object before its children, so the first match in hierarchy order wins. The
// match must be active together with all its parents: a shown object under a hidden one is passed
// over. Returns null when nothing fits.
GameObject* FindActive(GameObject& o, const std::string& name) {
  if (o.name() == name && o.activeInHierarchy()) return &o;
  for (GameObject* c : o.children()) {
    if (GameObject* f = FindActive(*c, name)) return f;
  }
  return nullptr;
}

class EconomyPopupsTest : public EconomyTest {
 protected:
  // Popup templates are registered before a test can open a popup by path, and the screen gets its
  // Canvas before any popup opens. The build scope lasts until SetUp returns, so the lives
  // component has its config and coin system before the scope ends.
  void SetUp() override {
    EconomyTest::SetUp();
    RegisterPopupTemplates();
    World& w = app.world();
    GameObject& canvasObject = w.CreateObject("Canvas");
    canvasObject.AddComponent<Canvas>();
    RectTransform::Of(canvasObject);
    screen = &w.CreateObject("Screen").AddComponent<BaseScreen>();
    screen->Canvas = ObjRef(canvasObject);
    World::BuildScope scope(w);
    lives = &w.CreateObject("Lives").AddComponent<CheckForFreeLives>();
    lives->GameConfig = &config;
    lives->Coins = &CoinsSystem::Instance();
    CoinsSystem::Instance().GameConfig = &config;
  }
  // CoinsSystem is reached through a static Instance(), so its pointer to this fixture's config is
  // cleared first, before the base class tears down. The templates go after it for the same
  // reason: they are registered globally.
  void TearDown() override {
    CoinsSystem::Instance().GameConfig = nullptr;
    Resources::ClearTemplates();
    EconomyTest::TearDown();
  }
  // Resource paths of the open popups, oldest first, so the last one is on top. Empty references
  // are skipped, and each remaining entry must carry a Popup component, as the result of
  // GetComponent is used unchecked.
  std::vector<std::string> Popups() {
    std::vector<std::string> p;
    for (const ObjRef& r : screen->CurrentPopups) {
      if (r) p.push_back(r->GetComponent<Popup>()->resourcePath);
    }
    return p;
  }

  HeadlessApp app;
  BaseScreen* screen = nullptr;
  CheckForFreeLives* lives = nullptr;
};

// 130 coins minus the price of 100 leaves 30, and one life becomes five. The single-life handler
// is then called directly, past its disabled button, to show that the handler itself adds nothing
// to a full bar.
TEST_F(EconomyPopupsTest, RefillBuysFiveLivesForCoinsOnce) {
  Preferences::SetInt(PreferenceKeys::NumLives, 1);
  Preferences::SetInt(PreferenceKeys::NumCoins, 130);
  screen->OpenPopup("Popups/BuyLivesPopup");
  // Opening a popup takes frames to complete, so TopPopup is read only after stepping.
  app.Step(2);
  auto* popup = screen->TopPopup<BuyLivesPopup>();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->refillCostText->text, "100");
  EXPECT_TRUE(popup->refillButton->Interactable);
  popup->OnRefillButtonPressed();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 30);
  EXPECT_FALSE(popup->refillButton->Interactable) << "the button is spent";
  EXPECT_FALSE(popup->adButton->Interactable) << "a full bar offers no life";
  popup->SingleLifeRefillButtonClicked();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
  EXPECT_FALSE(lives->isRunningCountdown());
}

// 99 is one coin short of the price of 100. The shop takes the place of the lives popup instead of
// lying over it, and closing the shop brings the offer back.
TEST_F(EconomyPopupsTest, RefillWithoutEnoughCoinsGoesThroughTheShopAndBack) {
  Preferences::SetInt(PreferenceKeys::NumLives, 1);
  Preferences::SetInt(PreferenceKeys::NumCoins, 99);
  screen->OpenPopup("Popups/BuyLivesPopup");
  app.Step(2);
  screen->TopPopup<BuyLivesPopup>()->OnRefillButtonPressed();
  app.Step(2);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/BuyCoinsPopup"});
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 99) << "nothing is charged";
  screen->TopPopup<BuyCoinsPopup>()->OnCloseButtonPressed();
  app.Step(2);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/BuyLivesPopup"});
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 1);
}

// No life count is stored here, so the popup meets the full bar of five that a new player starts
// with.
TEST_F(EconomyPopupsTest, FullLivesDisableTheRefillAndNoAdMeansNothing) {
  screen->OpenPopup("Popups/BuyLivesPopup");
  app.Step(2);
  auto* popup = screen->TopPopup<BuyLivesPopup>();
  EXPECT_FALSE(popup->refillButton->Interactable);
  popup->SingleLifeRefillButtonClicked();  // no ad network, and no level map to show the alert on
  app.Step(2);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/BuyLivesPopup"});
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
}

TEST_F(EconomyPopupsTest, CoinShopRowsShowTheirPacks) {
  // Row b sets both of the last two flags, yet only its most-popular badge is expected: that one
  // wins over best value, which shows in row c where it stands alone. A discount of 0 hides the
  // badge in row a.
  config.IapItems = {
      {"a", 12500, 0, false, false, CoinIcon::Small},
      {"b", 500, 25, true, true, CoinIcon::VerySmall},
      {"c", 900, 10, false, true, CoinIcon::Large},
  };
  screen->OpenPopup("Popups/BuyCoinsPopup");
  app.Step(3);
  auto* shop = screen->TopPopup<BuyCoinsPopup>();
  ASSERT_TRUE(shop);
  ASSERT_EQ(shop->rows().size(), 3u);
  struct Expect {
    const char* coins;
    bool discount, mostPopular, bestValue;
  };
  const Expect expect[] = {{"12,500", false, false, false}, {"500", true, true, false}, {"900", true, false, true}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    PurchasableItem& row = *shop->rows()[i];
    EXPECT_EQ(row.numCoinsText->text, expect[i].coins);
    EXPECT_EQ(row.discount->activeSelf(), expect[i].discount);
    EXPECT_EQ(row.mostPopular->activeSelf(), expect[i].mostPopular);
    EXPECT_EQ(row.bestValue->activeSelf(), expect[i].bestValue);
    EXPECT_EQ(row.priceText->text, "Buy") << "no store: the designed price text stays";
  }
  EXPECT_EQ(shop->rows()[1]->discountText->text, "25%");
  Preferences::SetInt(PreferenceKeys::NumCoins, 10);
  shop->rows()[0]->OnPurchaseButtonPressed();  // no store controller: nothing happens
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 10);
  // Unlike the row's own button, this handler credits the coins without a store: 10 + 500 = 510.
  shop->OnBuyButtonPressed(500);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 510);
}

// While a purchase waits for the store the shop's rows are covered, but Close is not: the
// shop can always be left. An outcome without text (a cancel) lifts the cover and says nothing.
TEST_F(EconomyPopupsTest, TheShopCanBeClosedWhileAPurchaseWaits) {
  config.IapItems = {{"a", 500}};
  screen->OpenPopup("Popups/BuyCoinsPopup");
  app.Step(3);
  auto* shop = screen->TopPopup<BuyCoinsPopup>();
  ASSERT_TRUE(shop);
  shop->OpenLoadingPopup();
  app.Step();
  auto& ui = app.world().GetSubsystem<UiSystem>();
  // Names what a tap at the centre of the given object would reach. The topmost hit may be a label
  // or an image inside a control, so the search climbs the parents until it meets one of the three
  // names of interest.
  auto top = [&](const char* name) {
    GameObject* o = FindActive(shop->gameObject(), name);
    if (!o) return std::string("(none)");
    const Rect r = RectTransform::Of(*o).ScreenRect();
    GameObject* hit = ui.TopmostAt({r.x + r.width / 2, r.y + r.height / 2});
    while (hit && hit->name() != "CloseButton" && hit->name() != "LoadingPopup" && hit->name() != "BuyButton") {
      hit = hit->transform().parent() ? &hit->transform().parent()->gameObject() : nullptr;
    }
    return hit ? hit->name() : std::string("(none)");
  };
  EXPECT_EQ(top("CloseButton"), "CloseButton");
  EXPECT_EQ(top("BuyButton"), "LoadingPopup") << "no second purchase meanwhile";
  shop->ShowPurchaseOutcome("");
  app.Step(2);
  EXPECT_FALSE(shop->loadingPopup->activeSelf());
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/BuyCoinsPopup"}) << "no alert for a cancel";
}

// A new player's 100 coins plus 1400 give 1,500, shown without a further frame. Losing the first
// life starts a countdown of 30 minutes.
TEST_F(EconomyPopupsTest, HeaderWidgetsFollowCoinsAndTheLifeCountdown) {
  BuyCoinsWidget& coins = BuildCoinsWidget(app.world(), &screen->Canvas->transform(), {0, 1}, {});
  BuyLivesWidget& livesWidget = BuildLivesWidget(app.world(), &screen->Canvas->transform(), {1, 1}, {});
  app.Step();
  EXPECT_EQ(coins.numCoinsText->text, "100") << "a new player's balance is written and shown";
  CoinsSystem::Instance().BuyCoins(1400);
  EXPECT_EQ(coins.numCoinsText->text, "1,500");
  EXPECT_EQ(livesWidget.timeToNextLifeText->text, "Full");
  lives->RemoveLife();
  EXPECT_EQ(livesWidget.numLivesText->text, "4");
  EXPECT_EQ(livesWidget.timeToNextLifeText->text, "30:00");
  // The countdown reads the test clock, not frame time: 1.01 s of frames leave 30:00, while 1.01 s
  // on the clock and one frame to redraw give 29:59. 247 seconds are 4 x 60 + 7, hence 04:07.
  app.RunFor(1.01);
  EXPECT_EQ(livesWidget.timeToNextLifeText->text, "30:00") << "frames alone do not move the countdown";
  clock.AdvanceSeconds(1.01);
  app.Step();
  EXPECT_EQ(livesWidget.timeToNextLifeText->text, "29:59");
  EXPECT_EQ(BuyLivesWidget::FormatCountdown(TimeSpan::FromSeconds(247)), "04:07");

  // The first two presses come before any frame has run, the third when the shop is already open,
  // so both ways of opening a second shop are tried.
  coins.OnBuyButtonPressed();
  coins.OnBuyButtonPressed();  // a shop already on its way or open: not a second one
  app.Step(2);
  coins.OnBuyButtonPressed();
  app.Step(2);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/BuyCoinsPopup"});
}

}  // namespace
}  // namespace bg::test
