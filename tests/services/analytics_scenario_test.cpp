// A player's session on the real scenes, headless, with the analytics collectors and the remote
// configuration of the local service on loopback: each game action is done as a player does it
// and the events the service stored for it are compared with what the game must send for that
// action (names, parameters and order, for each collector).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../ui/game_flow_fixture.h"
#include "analytics_routes.h"
#include "app/map_scene.h"
#include "economy/purchase_manager.h"
#include "installation_routes.h"
#include "local_service.h"
#include "map/home_templates.h"
#include "map/level_map.h"
#include "map/map_page.h"
#include "platform/core/app_services.h"
#include "platform/net/http.h"
#include "platform/services/analytics_settings.h"
#include "platform/services/test_store.h"
#include "platform/storage/credentials.h"
#include "services/analytics_manager.h"
#include "services/firebase_manager.h"
#include "services/game_data.h"
#include "ui/level_chest_popup.h"
#include "ui/spin_wheel_popup.h"

namespace bg::test {
namespace {

// One received event in a line: "Level_Win Level_No=1" for a named event (the session's own
// parameters left out), "progression Complete:Level 1 attempt=1" or "business coins:coins_pack_1 amount=99
// currency=USD cart=Success: Shop" for the progression collector.
std::string Line(const std::string& channel, const nlohmann::json& e) {
  std::string line;
  // A string goes in bare and any other value as its JSON text, so the integer 1 prints as 1 and
  // the floating 10.0 as 10.0. The expected lines below depend on that difference.
  auto text = [](const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
  if (channel == "measurement") {
    line = e.value("name", "?");
    // The json object walks its keys in sorted order, so the line doesn't depend on the order in
    // which the game added the parameters.
    if (auto params = e.find("params"); params != e.end() && params->is_object()) {
      for (auto& [k, v] : params->items()) {
        // These two values change with the clock from run to run, so a fixed expected line could
        // not contain them.
        if (k != "session_id" && k != "engagement_time_msec") line += " " + k + "=" + text(v);
      }
    }
    return line;
  }
  const std::string category = e.value("category", "?");
  line = category;
  if (e.contains("event_id")) line += " " + text(e["event_id"]);
  // A missing field adds an empty text and so leaves a doubled or trailing space, which is enough
  // to fail the comparison with the expected line.
  if (category == "ads") {
    line += " " + e.value("ad_action", "") + " " + e.value("ad_type", "") + " " + e.value("ad_sdk_name", "") + " " +
            e.value("ad_placement", "");
  }
  // Printed for whichever category carries it. The chest's event id itself ends in a space, so its
  // line has two spaces before the value: "design Chest Reward Earned :  value=10.0".
  if (e.contains("value")) line += " value=" + text(e["value"]);
  if (e.contains("attempt_num")) line += " attempt=" + text(e["attempt_num"]);
  if (category == "business") {
    line += " amount=" + text(e["amount"]) + " currency=" + text(e["currency"]) + " cart=" + text(e["cart_type"]);
  }
  return line;
}

using Lines = std::vector<std::string>;

// Adds the local service and the clients that talk to it to the game flow fixture. SetUp installs
// the addresses of this object's members as the process-wide settings, HTTP client and credential
// store, so TearDown has to remove them before the members are destroyed. A test acts on the game,
// calls Deliver to bring the reports over, then Received to read what is new.
class AnalyticsScenarioTest : public GameFlowTest {
 protected:
  void SetUp() override {
    // Read before the base set-up runs, because the copy below needs the shipped folder as its
    // source and dir as its target. Files already in dir win over shipped ones of the same name.
    const std::filesystem::path shipped = ContentRoot();
    GameFlowTest::SetUp();
    // The shipped content (map, wheel, store) under the test's small levels and tuning.
    std::filesystem::copy(shipped, dir,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    // The service has to be running first, since the base URLs below are asked of it.
    ASSERT_TRUE(service.Start());
    // These four values must equal the ones given to the settings below. The two sides are
    // configured separately, and a mismatch makes the collectors refuse the reports.
    service.Analytics().SetKeys({"G-SCENE", "scene-api-secret", "scene-game-key", "scene-secret-key"});
    // The collectors tell the time by the test's clock, so when Deliver moves it ahead the game
    // and the service stay in step.
    service.Analytics().SetClock([this] { return (clock.UtcNow() - DateTime::FromUnixSeconds(0)).TotalSeconds(); });
    service.InstallationService().SetApiKey("scene-api-key");
    settings.measurementBaseUrl = settings.gameAnalyticsBaseUrl = service.BaseUrl();
    settings.remoteConfigBaseUrl = settings.installationsBaseUrl = service.BaseUrl();
    settings.measurementId = "G-SCENE";
    settings.measurementApiSecret = "scene-api-secret";
    settings.gameAnalyticsGameKey = "scene-game-key";
    settings.gameAnalyticsSecretKey = "scene-secret-key";
    settings.firebaseProjectId = "bubble-grove";
    settings.firebaseApiKey = "scene-api-key";
    settings.requestTimeoutSeconds = 3;
    AnalyticsSettings::SetCurrent(&settings);
    HttpClient::SetCurrent(&http);
    CredentialStore::SetCurrent(&credentials);
    RegisterMapTemplates();
    RegisterHomePopupTemplates();
    // The setter hands back the opener it replaces, which TearDown puts back. Returning true tells
    // the game that the page opened, while the address is merely recorded.
    oldOpener = AppServices::SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // Loading an empty scene takes down the game's objects while the service, the client and the
    // settings they use still exist.
    app.world().RegisterScene("empty", [](World&) {});
    app.world().LoadSceneImmediate("empty");
    // AppServices is looked up among inactive objects too and destroyed by itself. The Step after
    // it runs one more frame with everything still installed.
    if (GameObject* services = app.world().FindIncludingInactive("AppServices")) app.world().Destroy(*services);
    app.Step();
    AppServices::SetUrlOpener(std::move(oldOpener));
    CredentialStore::SetCurrent(nullptr);
    HttpClient::SetCurrent(nullptr);
    AnalyticsSettings::SetCurrent(nullptr);
    service.Stop();
    GameFlowTest::TearDown();
  }

  // Frames, the clock a second ahead each, until every report left the queue and was answered.
  void Deliver() {
    // The limit is real time, because the game's clock is moved by the loop itself and could not
    // bound a hang.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Both conditions are needed: the queue shows that no report is waiting, and InFlight that no
    // request is still open. Without an AnalyticsManager the wait runs into its limit and fails.
    auto done = [&] {
      return AnalyticsManager::Instance && AnalyticsManager::Instance->Queue()->Size() == 0 && http.InFlight() == 0;
    };
    while (!done() && std::chrono::steady_clock::now() < until) {
      app.Step();
      // A second per frame lets waits counted on the game's clock pass within milliseconds, while
      // the short real sleep gives the service time to answer.
      clock.AdvanceSeconds(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(done()) << "the reports were not all delivered";
  }
  // The events stored since the last call, per collector.
  std::pair<Lines, Lines> Received() {
    std::pair<Lines, Lines> out;
    const auto events = service.Analytics().Events();
    for (size_t i = seen; i < events.size(); ++i) {
      const auto& e = events[i];
      // The session's own start and end are not the result of a player's action, so no step
      // expects them. Named events have no category, read as an empty text here, and pass.
      if (e.event.value("category", "") == "user" || e.event.value("category", "") == "session_end") continue;
      (e.channel == "measurement" ? out.first : out.second).push_back(Line(e.channel, e.event));
    }
    // Moves past the skipped events as well, so the next call begins with the first event stored
    // after this one.
    seen = events.size();
    return out;
  }

  // The map scene, as the game loads it, with every popup it opens on its own closed.
  void OpenMap() {
    // The builder runs when the scene is loaded and refills map, so the pointers from an earlier
    // OpenMap are replaced.
    app.world().RegisterScene("scenario_map", [this](World& w) { map = BuildMapSceneParts(w); });
    app.world().LoadSceneImmediate("scenario_map");
    app.RunFor(3);
    // Closes the topmost popup and gives it 0.6 s to leave the list before looking again. A popup
    // that opens meanwhile is closed in a later round.
    while (!map.screen->CurrentPopups.empty()) {
      map.screen->CurrentPopups.back()->GetComponent<Popup>()->Close();
      app.RunFor(0.6);
    }
  }
  void PressOnMap(const std::string& name) {
    // With a popup open the search is limited to the topmost one, so a name such as CloseButton
    // means that popup's button and not one beneath it. Otherwise the whole canvas is searched.
    GameObject* root = map.screen->CurrentPopups.empty() ? map.screen->Canvas.get()
                                                          : map.screen->CurrentPopups.back().get();
    ASSERT_TRUE(root);
    GameObject* found = Find(*root, name);
    ASSERT_TRUE(found) << "no button " << name;
    // The click goes straight to the button's handler, with no pointer position involved.
    found->GetComponent<AnimatedButton>()->OnPointerClick(0);
    app.RunFor(0.15);
  }
  void WasteShots(int count) {
    for (int i = 0; i < count; ++i) {
      // Each shot waits until the last one has settled and shooting is allowed again. If that
      // takes over 12 s, the message tells whether the bubbles ran out early or a popup is in the
      // way.
      ASSERT_TRUE(app.RunUntil([&] { return screen().CanPlayerShoot(); }, 12))
          << "shot " << i << " left " << bubbles().NumBubblesLeft << " popups " << Popups().size()
          << (Popups().empty() ? "" : Popups().back());
      ShootUp();
    }
  }

  // Declared before the HTTP client and therefore destroyed after it, so the client does not
  // outlive its server.
  local_service::Service service{{":memory:", 0, "", "", "", 5, 420, {}}};
  HttpClient http{MakePlatformTransport()};
  MemoryCredentialStore credentials;
  AnalyticsSettings settings;
  MapScene map;
  // How many of the service's stored events Received has already gone through.
  size_t seen = 0;
  AppServices::UrlOpener oldOpener;
  std::vector<std::string> opened;
};

// The steps form one continuous session and can't be reordered: the bubbles bought in one step are
// shot in the next, and the chest is opened on the map that the wheel step loaded. Both lists are
// compared whole, so an extra event fails a step just as a missing one does.
TEST_F(AnalyticsScenarioTest, EachActionOfASessionSendsItsEventsInOrder) {
  struct Step {
    const char* action;
    std::function<void()> act;
    Lines named;        // the measurement protocol's events
    Lines progression;  // the progression collector's events
  };
  const Step steps[] = {
      {"a level won",
       [&] {
         // One shot meets the goal of 5, so the level is won with a shot to spare.
         WriteLevel(1, /*shots=*/2, /*goal=*/5);
         Preferences::SetInt(PK::HelpSeen, 0x7fffffff);  // every help was seen on an earlier visit
         Open(1);
         ShootUp();
         ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
       },
       {"Level_Win Level_No=1"},
       {"progression Start:Level 1", "progression Complete:Level 1 attempt=1"}},
      {"Next pressed, and the next level won",
       [&] {
         // Written before Next is pressed, because the press loads level 2 from this file.
         WriteLevel(2, /*shots=*/2, /*goal=*/5);
         Press("NextButton");
         ASSERT_TRUE(app.RunUntil([&] { return screen().CanPlayerShoot(); }, 6)) << "level 2 starts";
         ShootUp();
         ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
       },
       {"Level_Win Level_No=2"},
       {"progression Start:Level 2", "progression Complete:Level 2 attempt=1"}},
      {"a level won that an interstitial follows",
       [&] {
         WriteLevel(8, /*shots=*/2, /*goal=*/5);
         Open(8);
         // The interstitial must be loaded before the winning shot, or there would be none to show
         // after the win.
         LetAdsLoad();
         ShootUp();
         ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
         ASSERT_TRUE(app.RunUntil([&] { return Ads().showing() != nullptr; }, 3)) << "the interstitial";
         WatchAdToTheEnd();
         Ads().showing()->Close();
         app.RunFor(0.3);
       },
       {"Level_Win Level_No=8", "Show_Interstitial_Ad"},
       {"progression Start:Level 8", "progression Complete:Level 8 attempt=1", "ads show interstitial adMob Interstitial"}},
      {"extra bubbles bought with coins",
       [&] {
         // Rows of two colours in turn: a shot pops a row at most, the goal is out of reach.
         std::string rows;
         // Even rows hold ten R, odd rows a leading space and nine B. That makes five red rows, 50
         // red bubbles in all, against a goal of 500.
         for (int r = 0; r < 10; ++r) {
           const char* c = r % 2 ? "B" : "R";
           std::string row = r % 2 ? " " : "";
           for (int k = 0; k < (r % 2 ? 9 : 10); ++k) row += std::string(k ? " " : "") + c;
           rows += std::string(r ? ", " : "") + "\"" + row + "\"";
         }
         // Replaces the level 2 won earlier. The unnamed stream closes at the end of this
         // statement, so the file is complete before Open reads it.
         std::ofstream(dir / "levels" / "2.json")
             << R"({"number": 2, "columns": 10, "shots": 1, "stars": [50, 100, 150], "background": "pond",
                   "colors": ["Red", "Blue"], "boosters": [], "goals": ["500 Red"], "rows": [)"
             << rows << "]}";
         Open(2);
         LetAdsLoad();
         ShootUp();
         ASSERT_TRUE(WaitForPopup("Popups/OutOfBubblesPopup"));
         Press("BuyButton");
       },
       {"Purchase_Bubble_with_Coin"},
       {"progression Start:Level 2", "design Purchase Bubble Via Coin"}},
      {"extra bubbles for a rewarded video",
       [&] {
         // Uses up the five bubbles bought with coins, which brings the same offer back.
         WasteShots(5);
         ASSERT_TRUE(WaitForPopup("Popups/OutOfBubblesPopup"));
         Press("WatchAdButton");
         WatchAdToTheEnd();
         Ads().showing()->Close();
         app.RunFor(0.6);
         LetAdsLoad();
       },
       {"Purchase_Bubble_with_ad", "Show_Video_Ad"},
       // The extra bubbles are granted as the video's reward arrives, then the network's own report.
       {"design Purchase Bubble via Ad", "ads show rewarded_video adMob Reward"}},
      {"a level lost with its shots wasted",
       [&] {
         // The video gave three bubbles. Once they are gone, closing the offer instead of
         // accepting it ends the level and sends the failure, which has no attempt number in its
         // line.
         WasteShots(3);
         ASSERT_TRUE(WaitForPopup("Popups/OutOfBubblesPopup"));
         Press("CloseButton");
         ASSERT_TRUE(WaitForPopup("Popups/LosePopup"));
       },
       {"Level_Fail Level_No=2"},
       {"progression Fail:Level 2"}},
      {"the wheel spun",
       [&] {
         Preferences::SetString(PK::PlayerData, "{\"coin\":250,\"nextLevel\":10,\"boosterList\":[3,3,3,3,3]}");
         // The level last chosen on the map; Next in the level played on from there to 10.
         Preferences::SetInt(PK::LastSelectedLevel, 8);
         // A DataManager that is already alive has read older data, so it is told to read the new
         // text.
         if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
         OpenMap();
         // With nextLevel at 10, an interval of 10 makes the chest due, and the next step expects
         // both of its reports to name level 10.
         GameData::Instance().chestRewardOpenData.ChestOpenLevelInterval = 10;
         PressOnMap("SpinWheelButton");
         app.RunFor(0.5);
         SpinWheelPopup* wheel = map.screen->TopPopup<SpinWheelPopup>();
         ASSERT_TRUE(wheel);
         PressOnMap("SpinButton");
         // The time to wait follows the wheel's own speed setting, plus 3.5 s for what comes after
         // the turn.
         app.RunFor(wheel->content.speed + 3.5);
         PressOnMap("CloseButton");
         app.RunFor(0.6);
       },
       {"Start_Spin"},
       {"design Daily Spin Complete"}},
      {"the chest opened",
       [&] {
         PressOnMap("ChestButton");
         app.RunFor(0.5);
         ASSERT_TRUE(map.screen->TopPopup<ChestPopup>());
         PressOnMap("GiftBox");
         PressOnMap("ClaimButton");
         app.RunFor(1.6);
       },
       {"GiftBox_Collected GiftBox_Collected_Level_No=10"},
       {"design Chest Reward Earned :  value=10.0"}},
      {"the game rated",
       [&] {
         // Two presses give two named events, but the progression collector gets a single design
         // event for the pair.
         PressOnMap("RateUsButton");
         app.RunFor(0.5);
         PressOnMap("YesButton");
         app.RunFor(1.5);
       },
       {"Rate_Us_Button_Clicked", "Rate_Us_Yes_Button_Clicked"},
       {"design Rating Button Clicked"}},
      {"a coin pack bought, then one cancelled",
       [&] {
         auto* store = dynamic_cast<TestStore*>(PurchaseManager::Instance->Store.get());
         ASSERT_TRUE(store);
         PurchaseManager::Instance->InitiatePurchase("coins_pack_1");
         app.Step();
         ASSERT_TRUE(store->sheet());
         store->sheet()->Buy();
         app.RunFor(0.2);
         // The same pack again, now cancelled on the sheet. It is still reported with its price,
         // and only the cart text tells it from the sale; neither purchase sends a named event.
         PurchaseManager::Instance->InitiatePurchase("coins_pack_1");
         app.Step();
         ASSERT_TRUE(store->sheet());
         store->sheet()->Cancel();
         app.RunFor(0.2);
       },
       {},
       {"business coins:coins_pack_1 amount=99 currency=USD cart=Success: Shop",
        "business coins:coins_pack_1 amount=99 currency=USD cart=Fail: UserCancelled"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    s.act();
    // A failed ASSERT inside act returns from that lambda alone, so the test must stop here
    // itself. Later steps would start from a state that was not reached.
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(Deliver());
    auto [named, progression] = Received();
    // A wrong list doesn't end the test: Received has already moved past these events, so the next
    // step is still compared with its own.
    EXPECT_EQ(named, s.named);
    EXPECT_EQ(progression, s.progression);
  }
}

}  // namespace
}  // namespace bg::test

namespace bg {
namespace {

// The store's shown prices as the sales report takes them.
TEST(SalePrice, TheShownPriceGivesTheCurrencyAndTheAmountInItsSmallestUnit) {
  // The last separator counts as decimal when one or two digits follow, as in "1.299,00", and as
  // grouping when three follow a comma, as in "$1,299". Yen have no smaller unit, so 120 stays 120
  // and 1.5 is refused. "$99999999999" in cents doesn't fit an int. The pound and yen signs are
  // separate literals because a hex escape would otherwise swallow the digit after it.
  struct Case {
    const char* shown;
    const char* currency;  // nullptr: not readable
    int amount;
  } cases[] = {
      {"$0.99", "USD", 99},          {"$14.99", "USD", 1499},        {"US$1.5", "USD", 150},
      {"0,99 \xE2\x82\xAC", "EUR", 99}, {"1.299,00 \xE2\x82\xAC", "EUR", 129900}, {"$1,299", "USD", 129900},
      {"\xC2\xA3" "2", "GBP", 200},    {"\xC2\xA5" "120", "JPY", 120},  {"CHF 3.50", "CHF", 350},
      {"", nullptr, 0},              {"free", nullptr, 0},           {"$", nullptr, 0},
      {"$0.999", nullptr, 0},        {"\xC2\xA5" "1.5", nullptr, 0}, {"$99999999999", nullptr, 0},
  };
  for (const Case& c : cases) {
    auto price = PurchaseManager::ParsePrice(c.shown);
    if (!c.currency) {
      EXPECT_FALSE(price) << c.shown;
      continue;
    }
    ASSERT_TRUE(price) << c.shown;
    EXPECT_EQ(price->currency, c.currency) << c.shown;
    EXPECT_EQ(price->amount, c.amount) << c.shown;
  }
}

}  // namespace
}  // namespace bg
