/*
 * Plays the home screen's promotional popups the way a player would, and checks the links they
 * lead to. The popup tests share a fixture that opens the home screen and collects alerts and
 * events; each test taps buttons, lets game time pass, then reads coins, stored preferences and
 * opened links. Popups act and close after a delay, so the taps and checks are placed on both
 * sides of it. The link tests need no screen: they check the parser, the shipped links and the
 * opener, and put back any opener or log sink they replace.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "economy/booster_stock.h"
#include "economy/coins_system.h"
#include "economy/purchase_manager.h"
#include "map/home_fixture.h"
#include "map/promo_popups.h"
#include "platform/services/test_store.h"
#include "ui/alert_popup.h"

namespace bg::test {
namespace {

// Alert texts and event kinds are collected from SetUp on and compared as whole lists, so an extra
// entry fails a test just as a missing one does.
class PromoPopupsTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // Stored before the home screen opens. The privacy test deletes the key again and counts this
    // write as the first of its three.
    Preferences::SetInt(PK::PrivacyPolicy, 1);
    screen_ = &OpenHome();
    // The rating alert opens on the level map; here it is counted.
    app.world().CreateObject("LevelScreen");
    alerts_ = RewardSystem::Instance->AlertRequested.Connect(
        [this](GameObject&, const std::string& text) { alerts.push_back(text); });
    events_ = screen_->Reported.Connect([this](const ScreenReport& r) { events.push_back(r.what); });
  }

  // Opens the popup at path and returns it as a T. The path and T must belong together, because
  // the top popup is looked up by type after two frames.
  template <class T>
  T& Open(const std::string& path) {
    screen_->OpenPopup(path);
    app.Step(2);
    T* popup = screen_->TopPopup<T>();
    EXPECT_NE(popup, nullptr) << path;
    return *popup;
  }

  HomeScreen* screen_ = nullptr;
  std::vector<std::string> alerts;
  std::vector<ScreenReport::What> events;

 private:
  // Declared after the lists their callbacks append to, so they are destroyed first.
  Connection alerts_, events_;
};

TEST_F(PromoPopupsTest, RatingYesOpensTheStorePageAndGivesTwoHundredCoinsOnce) {
  const int before = CoinsSystem::Balance();
  Open<RateUsPopup>("Popups/RateUsPopup");
  ASSERT_TRUE(Tap("YesButton"));
  app.RunFor(0.5);
  // Yes has already decided the outcome: the event list at the end holds RateUsYes alone, so this
  // tap must not count.
  ASSERT_TRUE(Tap("NoButton")) << "the other button, within the second";
  EXPECT_EQ(opened, std::vector<std::string>{Links().gameStorePage});
  EXPECT_EQ(CoinsSystem::Balance(), before) << "the coins come a second later";
  // Recorded with its coins: a game closed while the player is in the store offers it again.
  EXPECT_FALSE(Preferences::HasKey(PK::RateUsSuccess));
  // With the 0.5 s above, about 2 s have passed since Yes, well beyond the one-second delay of the
  // coins.
  app.RunFor(1.5);

  EXPECT_EQ(CoinsSystem::Balance(), before + 200);
  EXPECT_EQ(alerts, std::vector<std::string>{"Congratulations! \n You Earned 200 Coins."});
  EXPECT_EQ(Preferences::GetInt(PK::RateUsSuccess, 0), 1);
  // The rating and its coins in one write: a kill keeps both or neither.
  ASSERT_EQ(WritesOf(std::string(PK::RateUsSuccess)), 1);
  // The count asserted just above makes sure this loop meets a write with the rating in it, and
  // does not pass for lack of one.
  for (const auto& keys : prefs.writes) {
    if (keys.count(std::string(PK::RateUsSuccess))) {
      EXPECT_TRUE(keys.count(std::string(PK::NumCoins)));
    }
  }
  EXPECT_EQ(screen_->popupCount(), 0);
  EXPECT_EQ(events, std::vector{ScreenReport::What::RateUsYes});
}

TEST_F(PromoPopupsTest, RatingNoHidesTheStarsClosesAfterASecondAndGivesNothing) {
  const int before = CoinsSystem::Balance();
  RateUsPopup& popup = Open<RateUsPopup>("Popups/RateUsPopup");
  // Checked first, since the loop over the stars below would also pass on an empty list.
  ASSERT_EQ(popup.stars.size(), 5u);
  ASSERT_TRUE(Tap("NoButton"));
  app.RunFor(0.3);
  for (const ObjRef& star : popup.stars) EXPECT_FALSE(star->activeSelf());
  ASSERT_TRUE(Tap("YesButton")) << "the other button, within the second";
  // 0.3 s and 0.5 s make about 0.8 s since No, just short of the second. The next 1.0 s carries
  // the popup past it.
  app.RunFor(0.5);
  EXPECT_EQ(screen_->popupCount(), 1) << "still open before the second is up";
  app.RunFor(1.0);

  EXPECT_EQ(screen_->popupCount(), 0);
  EXPECT_EQ(CoinsSystem::Balance(), before);
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(Preferences::HasKey(PK::RateUsSuccess)) << "the map keeps its rate button";
  EXPECT_EQ(events, std::vector{ScreenReport::What::RateUsNo});
}

TEST_F(PromoPopupsTest, ReadingThePrivacyDocumentIsNotAcceptingIt) {
  // Undoes what SetUp stored, so that the HasKey check after reading the document can tell reading
  // from accepting.
  Preferences::DeleteKey(PK::PrivacyPolicy);
  PrivacyPolicyPopup& popup = Open<PrivacyPolicyPopup>("Popups/PrivacyPolicyPopup");
  EXPECT_EQ(popup.summaryText->text, Links().privacySummary);
  EXPECT_FALSE(popup.summaryText->text.empty());

  ASSERT_TRUE(Tap("PolicyButton"));
  app.RunFor(0.7);
  ASSERT_TRUE(Tap("PolicyButton"));  // read it again
  app.RunFor(0.7);
  EXPECT_EQ(opened, (std::vector<std::string>{Links().privacyPolicy, Links().privacyPolicy}));
  EXPECT_EQ(screen_->popupCount(), 1);
  EXPECT_FALSE(Preferences::HasKey(PK::PrivacyPolicy));

  ASSERT_TRUE(Tap("AgreeButton"));
  // Few enough frames that the popup still exists and the reference can be used for the two direct
  // calls below. A full second later it is gone.
  app.Step(8);  // the click lands, the popup starts closing
  // Called directly, as a tap may no longer reach a closing popup. A second acceptance would show
  // up as a fourth write of the key.
  popup.OnAgreeButtonClicked();  // a late second tap
  popup.OnPrivacyPolicy();       // and the link after agreeing
  app.RunFor(1);
  EXPECT_EQ(Preferences::GetInt(PK::PrivacyPolicy, 0), 1);
  EXPECT_EQ(WritesOf(std::string(PK::PrivacyPolicy)), 3) << "the set-up, its removal and one agree";
  // Still the two openings from before agreeing: the late call to OnPrivacyPolicy opened nothing.
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(screen_->popupCount(), 0);
}

TEST_F(PromoPopupsTest, CrossPromotionOpensThePromotedGame) {
  ASSERT_TRUE(Tap("CrossPromotionButton"));
  app.RunFor(0.3);
  EXPECT_EQ(opened, std::vector<std::string>{Links().promotedGameStorePage});
  EXPECT_EQ(events, std::vector{ScreenReport::What::CrossPromotion});
}

// "Buy Now" buys the offer through the store like a coin pack: its coins and boosters are
// credited once, in one write, and the outcome is told; a cancel says nothing.
TEST_F(PromoPopupsTest, TheOfferBuysThroughTheStoreAndIsCreditedOnce) {
  // The cast gives null if another kind of store is installed, and the assert then ends the test
  // before the sheet is needed.
  auto* store = dynamic_cast<TestStore*>(PurchaseManager::Instance->Store.get());
  ASSERT_TRUE(store);
  const int coins = CoinsSystem::Balance();
  const int bombs = GetBoosterStock(PurchasableBoosterBubbleType::ColorBomb);
  OfferPopup& offer = Open<OfferPopup>("Popups/OfferPopup");
  ASSERT_TRUE(offer.IsOnSale());
  EXPECT_EQ(offer.priceText->text, "$3.99") << "the store's price";
  ASSERT_TRUE(Tap("BuyButton"));
  app.RunFor(0.3);
  ASSERT_TRUE(store->sheet()) << "the store's sheet";
  EXPECT_EQ(store->sheet()->product().id, offer.Item()->StoreId);
  store->sheet()->Cancel();
  app.RunFor(0.3);
  EXPECT_EQ(screen_->popupCount(), 1) << "a cancel closes the sheet quietly";
  EXPECT_EQ(CoinsSystem::Balance(), coins);

  // The same popup must be able to buy after a cancel, so the sheet is opened a second time
  // without reopening the offer.
  ASSERT_TRUE(Tap("BuyButton"));
  app.RunFor(0.3);
  ASSERT_TRUE(store->sheet());
  store->sheet()->Buy();
  app.RunFor(0.5);
  EXPECT_EQ(CoinsSystem::Balance(), coins + 2500);
  EXPECT_EQ(GetBoosterStock(PurchasableBoosterBubbleType::ColorBomb), bombs + 3);
  auto* alert = screen_->TopPopup<AlertPopup>();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->text(), "You purchased 2500 coins and 3 of every booster!");
  EXPECT_TRUE(store->Unfinished().empty()) << "completed: never delivered again";
  // Leaves time for a late second delivery, which would raise the balance by 2500 again.
  app.RunFor(1);
  EXPECT_EQ(CoinsSystem::Balance(), coins + 2500) << "once";
}

// Where the store does not sell the offer, nothing is offered for sale.
TEST_F(PromoPopupsTest, AnOfferTheStoreDoesNotSellShowsNoBuyButton) {
  // The popup keeps a pointer to this local configuration, so it has to outlive the popup, which
  // is closed before the test ends. It lists a coin pack and no offer.
  GameConfiguration noOffer;
  noOffer.IapItems = {{"coins_pack_1", 500}};
  screen_->OpenPopup<OfferPopup>("Popups/OfferPopup", [&](OfferPopup& p) { p.GameConfig = &noOffer; });
  app.Step(2);
  OfferPopup* offer = screen_->TopPopup<OfferPopup>();
  ASSERT_TRUE(offer);
  EXPECT_FALSE(offer->IsOnSale());
  EXPECT_FALSE(offer->buyButton->activeSelf());
  EXPECT_TRUE(offer->unavailableNote->activeSelf());
  // The hidden button cannot stand in for this check: the handler itself has to refuse, and no
  // store sheet may appear.
  offer->OnBuyButtonClicked();
  app.RunFor(0.3);
  EXPECT_FALSE(dynamic_cast<TestStore*>(PurchaseManager::Instance->Store.get())->sheet());
  ASSERT_TRUE(Tap("CloseButton"));
  app.RunFor(1);
  EXPECT_EQ(screen_->popupCount(), 0);
}

// --- links

TEST(LinkSettings, BadMembersAreNamedAndTheGoodOnesKept) {
  // The text is only the start of a JSON object. The loop adds the good members and the closing
  // brace, so the lone "{" becomes a valid object that lacks gameStorePage.
  struct Case {
    const char* text;
    const char* error;  // a part of the error line, or "" for none
  };
  const std::string good = R"("promotedGameStorePage": "https://a.example/p", "privacyPolicy": "http://a.example/pp",
                              "privacySummary": "We keep little.")";
  const Case cases[] = {
      {"{\"gameStorePage\": \"https://a.example/g\", ", ""},
      {"{\"gameStorePage\": \"javascript:alert(1)\", ", "links.json: gameStorePage: not an http or https link"},
      {"{\"gameStorePage\": \"file:///etc/passwd\", ", "gameStorePage: not an http or https link"},
      {"{\"gameStorePage\": 7, ", "gameStorePage: not a text"},
      {"{", "gameStorePage: missing"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message from an earlier case cannot satisfy a later one.
    std::string errors;
    LinkSettings links = ParseLinkSettings(std::string(c.text) + good + "}", "content/links.json", &errors);
    if (*c.error) {
      EXPECT_NE(errors.find(c.error), std::string::npos) << c.text << " gave: " << errors;
      EXPECT_TRUE(links.gameStorePage.empty()) << c.text;
    } else {
      EXPECT_EQ(errors, "") << c.text;
      EXPECT_EQ(links.gameStorePage, "https://a.example/g");
    }
    // Checked for good and bad cases alike: one rejected member must not cost the others their
    // values.
    EXPECT_EQ(links.promotedGameStorePage, "https://a.example/p") << c.text;
    EXPECT_EQ(links.privacySummary, "We keep little.") << c.text;
  }
  std::string errors;
  // The text ends right after the colon, so this is broken JSON and not a bad member, and the
  // error names the file.
  ParseLinkSettings("{\"gameStorePage\": ", "content/links.json", &errors);
  EXPECT_NE(errors.find("content/links.json: parse error"), std::string::npos) << errors;
  // The errors string is reused here, so the check looks for the new message inside it and does
  // not compare the whole.
  ParseLinkSettings(R"({"privacySummary": ")" + std::string(5000, 'a') + "\"}", "content/links.json", &errors);
  EXPECT_NE(errors.find("privacySummary: longer than"), std::string::npos);
}

TEST(LinkSettings, TheShippedFileIsComplete) {
  ReloadLinks();
  std::vector<std::string> log;
  auto old = Log::SetSink([&](LogLevel, std::string_view line) { log.emplace_back(line); });
  const LinkSettings& links = Links();
  Log::SetSink(old);
  // The message is evaluated only when the check fails, and then the log has a first line. On an
  // empty log, front() would be undefined.
  EXPECT_TRUE(log.empty()) << log.front();
  for (const std::string* link : {&links.gameStorePage, &links.promotedGameStorePage, &links.privacyPolicy}) {
    EXPECT_TRUE(AppServices::IsOpenableUrl(*link)) << *link;
  }
  EXPECT_FALSE(links.privacySummary.empty());
}

// --- opening links

TEST(OpenUrl, OnlyWebLinksReachTheOpener) {
  struct Case {
    std::string url;
    bool opens;
  };
  // The refused links include ones with no host, other schemes, and spaces, newlines, quotes or
  // backquotes. The scheme may be in capitals. The last link is 20 characters of prefix plus
  // kMaxUrlLength, so it is 20 over the limit.
  const Case cases[] = {
      {"https://play.google.com/store/apps/details?id=a.b", true},
      {"HTTP://example.com/", true},
      {"https://example.com/a?b=1&c=$(id);d", true},  // odd, but one argument: nothing reads it as a command
      {"", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=a.b", false},
      {"-https://example.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/\nrm", false},
      {"https://example.com/\"x", false},
      {"https://example.com/`id`", false},
      {"https://example.com/" + std::string(AppServices::kMaxUrlLength, 'a'), false},
  };
  std::vector<std::string> opened;
  // Records the link and reports success, so no browser starts. The previous opener is kept,
  // because this lambda refers to a local list and must not stay installed after the test.
  auto old = AppServices::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  std::vector<std::string> log;
  auto oldSink = Log::SetSink([&](LogLevel, std::string_view line) { log.emplace_back(line); });
  for (const Case& c : cases) {
    opened.clear();
    log.clear();
    EXPECT_EQ(AppServices::OpenURL(c.url), c.opens) << c.url;
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    EXPECT_EQ(log.size(), c.opens ? 0u : 1u) << c.url << " is logged when refused";
  }
  // An opener that fails is logged, nothing else.
  AppServices::SetUrlOpener([](const std::string&) { return false; });
  // The last case was refused and left a line in the log, which would make the count below 2.
  log.clear();
  EXPECT_FALSE(AppServices::OpenURL("https://example.com/"));
  EXPECT_EQ(log.size(), 1u);
  Log::SetSink(oldSink);
  AppServices::SetUrlOpener(std::move(old));
}

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
// The desktop opener is started with the link as its one argument, no shell in between: a link
// full of shell syntax reaches it whole and runs nothing. Its output goes nowhere.
TEST(OpenUrl, TheDesktopOpenerGetsTheLinkAsOneArgument) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("bg_open_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The fake opener writes args. The marker appears only if a shell runs the commands hidden in
  // the link.
  const fs::path args = dir / "args", marker = dir / "pwned";
  {
    // The inner block closes the script before it is started, so its text is fully written by
    // then.
    std::ofstream script(dir / "xdg-open");
    // Writes three lines: the number of arguments, the first argument and where the script's own
    // output goes. They go to a .tmp file that is then renamed, so the waiting loop never finds a
    // half-written args file.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$(readlink /proc/$$/fd/1)\" > '" << args.string()
           << ".tmp'\nmv '" << args.string() << ".tmp' '" << args.string() << "'\n";
  }
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  // Copied before setenv, which may invalidate the pointer from getenv.
  const std::string savedPath = oldPath ? oldPath : "";
  ::setenv("PATH", (dir.string() + ":" + savedPath).c_str(), 1);
  auto old = AppServices::SetUrlOpener({});  // the platform's own

  // ${IFS} stands in for a space, which OpenURL would refuse. A shell would turn it into a
  // separator and run touch on the marker, once after the semicolon and once inside $( ).
  const std::string url = "https://example.com/?a=1;touch${IFS}" + marker.string() + "&b=$(touch${IFS}" +
                          marker.string() + ")|x";
  const bool handed = AppServices::OpenURL(url);
  // The opener is a separate process and may finish after OpenURL returns. This waits up to 300
  // times 10 ms, about 3 seconds, and stops as soon as the file is there.
  for (int i = 0; i < 300 && !fs::exists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::setenv("PATH", savedPath.c_str(), 1);
  AppServices::SetUrlOpener(std::move(old));

  EXPECT_TRUE(handed);
  // If the script never ran, the three strings stay empty and the comparisons below fail.
  std::ifstream in(args);
  std::string count, first, output;
  std::getline(in, count);
  std::getline(in, first);
  std::getline(in, output);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(first, url);
  EXPECT_EQ(output, "/dev/null") << "the opener never writes into the game's output";
  EXPECT_FALSE(fs::exists(marker));
  fs::remove_all(dir);
}
#endif

}  // namespace
}  // namespace bg::test
