/*
 * Builds the level map screen and wires it together: the scrolling pages, the header with coins
 * and lives, the feature buttons down the sides, paging and navigation. BuildMapSceneParts creates
 * the components first, then the widgets that refer to them, and returns handles to the main ones.
 * Pages are stored as builder functions with their level ranges, so the page handler can make one
 * when it needs it. A process-wide switch decides at build time whether the level-number tool is
 * added. Registration also adds a report of the visible map for automated checks, read from the
 * live components.
 */
#include "app/map_scene.h"

#include <cmath>
#include <memory>

#include "app/analytics_wiring.h"
#include "app/game_services.h"
#include "app/home_scene.h"
#include "economy/check_for_free_lives.h"
#include "level/file_utils.h"
#include "map/level_map.h"
#include "ui/ads_popup.h"
#include "map/map_reward_flights.h"
#include "map/map_art.h"
#include "map/map_file.h"
#include "map/map_page.h"
#include "platform/backend/automation/automation.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "services/game_data.h"
#include "ui/animated_button.h"
#include "ui/economy_templates.h"
#include "ui/header_widgets.h"
#include "ui/level_chest_popup.h"
#include "ui/popup_templates.h"
#include "ui/sound_player.h"
#include "ui/spin_wheel_popup.h"
#include "ui/transition.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

using ui::OnClick;

// Returns a reference, so the setter and the getter share one process-wide value. It starts off
// where NDEBUG is defined and on elsewhere.
bool& TestToolSwitch() {
#ifdef NDEBUG
  static bool enabled = false;
#else
  static bool enabled = true;
#endif
  return enabled;
}

// A round feature button with its icon and caption; `comingSoon` adds a "SOON" tag.
AnimatedButton& FeatureButton(World& world, Transform* parent, const char* name, MapIcon icon, ButtonStyle style,
                              const char* caption, Vec2 anchor, Vec2 position, bool comingSoon) {
  // The position counts from the given anchor. The click is left unbound: the caller attaches it
  // to the returned button.
  GameObject& o = ui::Node(world, name, parent, anchor, {84, 84}, position);
  // The disc itself is made the press target, so the icon and captions laid over it need no
  // handling of their own.
  ui::AddImage(o, UiArt::RoundButton(style)).raycastTarget = true;
  GameObject& i = ui::Node(world, "Icon", &o.transform(), {0.5f, 0.5f}, {54, 54}, {0, 3});
  ui::AddImage(i, MapArt::Icon(icon));
  ui::LabelStyle label = ui::TitleText(18);
  ui::Label(world, "Caption", &o.transform(), caption, {110, 26}, {0, -44}, label);
  // The tag is decoration alone; the button stays pressable and its click still reaches whatever
  // the caller bound.
  if (comingSoon) {
    GameObject& tag = ui::Node(world, "Soon", &o.transform(), {0.5f, 0.5f}, {70, 24}, {0, -22});
    ui::AddImage(tag, UiArt::Badge(ButtonStyle::Orange), Color::White(), true);
    tag.transform().localRotation = -10;
    ui::Label(world, "Text", &tag.transform(), "SOON", {66, 22}, {0, 1}, ui::TitleText(15));
  }
  ui::AddPressAnimation(o);
  return o.AddComponent<AnimatedButton>();
}

// The checker goes on the button's own object, so the button must already be built.
void OpensAtLevel(AnimatedButton& button, int level) {
  button.gameObject().AddComponent<ButtonOpenatLevelChecker>().openAtLevelNumber = level;
}

// Keys, Back and Set all act on one SetLevelNumber component on the panel, which holds the typed
// number's label.
void BuildTestTool(World& world, Transform* canvas) {
  GameObject& panel = ui::Node(world, "SetLevelNumber", canvas, {0.5f, 0}, {470, 112}, {0, 290});  // over the Home and Settings buttons
  ui::AddImage(panel, UiArt::DarkPill(), Color{1, 1, 1, 0.9f}, true).raycastTarget = true;
  auto& tool = panel.AddComponent<SetLevelNumber>();
  Transform* t = &panel.transform();
  ui::LabelStyle caption = ui::TitleText(18);
  ui::Label(world, "Caption", t, "Test: next level", {170, 26}, {-140, 34}, caption);
  tool.inputField = Ref<Text>(ui::Label(world, "Input", t, "-", {90, 34}, {-20, 34}, ui::TitleText(26)));
  // Ten keys 40 wide at steps of 45 leave gaps of 5 and run from -202 for "0" to 203 for "9",
  // inside the panel's half width of 235.
  for (int d = 0; d <= 9; ++d) {
    AnimatedButton& key = ui::Button(world, "Key" + std::to_string(d), t, ButtonStyle::Blue, {40, 40},
                                     {-202 + 45 * static_cast<float>(d), -18}, std::to_string(d), 22);
    // The digit is captured by value because the click comes long after the loop variable is gone.
    OnClick(key, tool, [d](SetLevelNumber& s) { s.Type(d); });
  }
  // Back shares Type with the digits; -1 cannot be mistaken for a key from 0 to 9.
  OnClick(ui::Button(world, "Back", t, ButtonStyle::Grey, {50, 40}, {80, 34}, "<", 22), tool,
          [](SetLevelNumber& s) { s.Type(-1); });
  // The method ends in an underscore because in C++ a member function cannot bear its class's
  // plain name.
  OnClick(ui::Button(world, "SetButton", t, ButtonStyle::Green, {80, 40}, {160, 34}, "Set", 22), tool,
          [](SetLevelNumber& s) { s.SetLevelNumber_(); });
}

// The map as a finger sees it: the page shown, each button's state, stars and screen point
// (pixels, top-left origin), and the fox.
nlohmann::json MapReport(World& world) {
  // Starts as an empty object, which is also the answer when the world has no page handler.
  nlohmann::json m = nlohmann::json::object();
  auto* handler = world.FindComponent<LevelManpHandler>();
  if (!handler) return m;
  m["nextLevel"] = MapNextLevel();
  m["page"] = handler->activePage();
  const float h = static_cast<float>(world.GetSubsystem<RenderSystem>().screenHeight());
  auto toScreen = [h](const RectTransform& rt) {
    Rect r = rt.ScreenRect();
    // Takes the rectangle's centre and flips it, since ScreenRect counts upwards from the bottom.
    // On a screen 960 high, a rectangle at y 100 with height 40 has its centre at 120 and is
    // reported at 840.
    return nlohmann::json::array({std::round(r.x + r.width / 2), std::round(h - (r.y + r.height / 2))});
  };
  // A negative index means that no page is shown; the button list then stays empty.
  LevelMap* page = handler->activePage() >= 0 ? handler->Page(handler->activePage()) : nullptr;
  nlohmann::json buttons = nlohmann::json::array();
  if (page) {
    for (const Ref<LevelButton>& r : page->buttons) {
      // References whose button no longer exists are skipped, so the list can be shorter than the
      // page's own.
      if (LevelButton* b = r.get()) {
        // Whatever is neither Current nor Played is reported as "locked", including any state
        // added later.
        const char* state = b->state() == LevelButtonState::Current ? "current"
                            : b->state() == LevelButtonState::Played ? "played"
                                                                     : "locked";
        buttons.push_back({{"level", b->NumLevel}, {"state", state}, {"stars", b->litStars()},
                           {"at", toScreen(RectTransform::Of(b->gameObject()))}});
      }
    }
  }
  // Written even when empty, so a reader can rely on the key once a handler exists. The "avatar"
  // and "scrolls" keys appear only if their objects do.
  m["buttons"] = buttons;
  if (LevelScreen* screen = handler->levelScreen.get()) {
    if (LevelAvatar* avatar = screen->avatar()) {
      m["avatar"] = {{"at", toScreen(RectTransform::Of(avatar->gameObject()))}, {"floating", avatar->floating}};
    }
    if (ScrollRect* view = screen->scrollRect.get()) m["scrolls"] = view->vertical;
  }
  return m;
}

}  // namespace

// Takes effect at the next build of the map; a map already open keeps or lacks its tool.
void SetMapTestToolEnabled(bool enabled) { TestToolSwitch() = enabled; }
bool MapTestToolEnabled() { return TestToolSwitch(); }

// The form the scene registry takes: it builds the same scene and drops the handles.
void BuildMapScene(World& world) { BuildMapSceneParts(world); }

// The returned handles point at components of the scene and are good only until it is unloaded.
MapScene BuildMapSceneParts(World& world) {
  MapScene scene;
  // Fetched before the build scope opens, because this may make the process-wide services, which
  // outlast the scene. The widgets below get the bare pointer and this shared_ptr ends with the
  // function, so they rely on the services to keep the record alive.
  std::shared_ptr<GameConfiguration> config = SharedConfiguration(world);
  World::BuildScope scope(world);

  GameObject& services = world.CreateObject("MapServices");
  services.AddComponent<SoundSystem>();
  services.AddComponent<GameData>();
  world.CreateObject("BackgroundMusic").AddComponent<BackgroundMusic>();
  auto& lives = world.CreateObject("FreeLivesChecker").AddComponent<CheckForFreeLives>();
  lives.GameConfig = config.get();
  scene.lives = &lives;

  GameObject& canvasObject = world.CreateObject("Canvas");
  auto& canvas = canvasObject.AddComponent<Canvas>();
  canvas.renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  canvas.order = 100;
  RectTransform::Of(canvasObject);
  Transform* c = &canvasObject.transform();

  GameObject& screenObject = world.CreateObject(LevelScreen::kObjectName);
  auto& screen = screenObject.AddComponent<LevelScreen>();
  ConnectAnalytics(screen);
  screen.Canvas = ObjRef(canvasObject);
  // Must be set before the layout is loaded below, which takes its last level from here.
  screen.lastLevelOfBuild = FileUtils::LastShippedLevel();
  // Stores the builder itself without calling it; no avatar is made at this point.
  screen.avatarTemplate = BuildLevelAvatar;
  scene.screen = &screen;

  // The pages under everything else.
  GameObject& pagesObject = ui::Fill(world, "Pages", c);
  // The handler owns the layout and the page builders; the built pages are placed under the
  // "Pages" node instead.
  auto& handler = world.CreateObject("LevelMapHandler").AddComponent<LevelManpHandler>();
  handler.layout = MapFile::Load(screen.lastLevelOfBuild);
  handler.levelScreen = Ref<LevelScreen>(screen);
  scene.pages = &handler;
  World* w = &world;
  Transform* pagesParent = &pagesObject.transform();
  // Points into the handler's own member, after it has been filled. The builders that use it are
  // kept in the same handler, so the two go together; do not point it at a local layout.
  const MapLayout* layout = &handler.layout;
  for (const MapPage& page : handler.layout.pages) {
    // The page is captured by copy, as the loop's reference would not outlast this function, and
    // the larger layout by pointer. The level range is stored beside the builder, so it can be
    // looked up without building the page.
    handler.pages.push_back({page.firstLevel, page.lastLevel, [w, pagesParent, page, layout]() -> LevelMap& {
                               // A page built later runs after this function's scope has closed,
                               // so it opens its own.
                               World::BuildScope build(*w);
                               return BuildLevelMapPage(*w, pagesParent, page, *layout);
                             }});
  }

  // The bars and buttons at the edges keep clear of a notch and a home bar.
  GameObject& safe = ui::Fill(world, "SafeArea", c);
  RectTransform::Of(safe).insideSafeArea = true;
  Transform* bars = &safe.transform();

  // The header: coins and lives over a soft shade.
  GameObject& shade = ui::Node(world, "HeaderShade", c, {0.5f, 1}, {0, 110}, {0, -55});
  // Anchored to both top corners, the shade takes its width from the canvas, which is why its own
  // width is 0. It hangs from the canvas and not the safe area, so it also darkens the strip
  // beside a notch.
  RectTransform::Of(shade).anchorMin = {0, 1};
  RectTransform::Of(shade).anchorMax = {1, 1};
  ui::AddImage(shade, UiArt::DarkPill(), Color{1, 1, 1, 0.35f}, true);
  BuyCoinsWidget& coinsWidget = BuildCoinsWidget(world, bars, {0, 1}, {105, -44});
  coinsWidget.GameConfig = config.get();
  // Has to follow the coins widget, whose object it takes as the coin counter.
  auto& flights = screenObject.AddComponent<MapRewardFlights>();
  flights.from = ObjRef(canvasObject);
  flights.coinCounter = ObjRef(coinsWidget.gameObject());
  flights.screen = Ref<LevelScreen>(screen);
  BuyLivesWidget& livesWidget = BuildLivesWidget(world, bars, {1, 1}, {-105, -44});
  livesWidget.GameConfig = config.get();
  // Ties the lives display to the scene's one checker, made above.
  livesWidget.freeLivesChecker = Ref<CheckForFreeLives>(lives);

  // The feature buttons down both sides.
  auto soon = [](const char* path) { return !Resources::HasTemplate(path); };
  // Both columns step down by 110 from -142. A caption reaches 57 below its button's centre and
  // the next button begins at 68, so the two do not touch.
  AnimatedButton& rate = FeatureButton(world, bars, "RateUsButton", MapIcon::RateUs, ButtonStyle::Orange, "Rate us", {0, 1},
                                       {54, -142}, false);
  OnClick(rate, screen, [](LevelScreen& s) { s.OnRateUsButtonClicked(); });
  screen.rateUsButton = ObjRef(rate.gameObject());
  AnimatedButton& offer = FeatureButton(world, bars, "OfferButton", MapIcon::Offer, ButtonStyle::Red, "Offer", {0, 1},
                                        {54, -252}, false);
  OnClick(offer, screen, [](LevelScreen& s) { s.OpenOfferPopup(); });
  // The levels passed in this function are 2 for the wheel, 3 for the coin video, 4 for the chest,
  // 6 for free coins and 8 for the offer.
  OpensAtLevel(offer, 8);
  AnimatedButton& ads = FeatureButton(world, bars, "DailyAdsButton", MapIcon::DailyAds, ButtonStyle::Purple, "Free coins",
                                      {0, 1}, {54, -362}, soon("Popups/AdsPopup"));
  OnClick(ads, screen, [](LevelScreen& s) { s.OpenAdPopUp(); });
  OpensAtLevel(ads, 6);
  // A rewarded video for coins, between the coin counter and the lives.
  RewardedAdButton& coinAd = BuildRewardedAdButton(world, bars, {0.5f, 1}, {0, -44});
  screen.getCoinButton = Ref<RewardedAdButton>(coinAd);
  // BuildRewardedAdButton has to put an AnimatedButton on this same object, because the level
  // checker is attached through it.
  OpensAtLevel(*coinAd.gameObject().GetComponent<AnimatedButton>(), 3);
  AnimatedButton& wheel = FeatureButton(world, bars, "SpinWheelButton", MapIcon::SpinWheel, ButtonStyle::Blue, "Spin",
                                        {1, 1}, {-54, -142}, soon("Popups/SpinWheelPopup"));
  OnClick(wheel, screen, [](LevelScreen& s) { s.OnSpinWheelButtonClicked(); });
  OpensAtLevel(wheel, 2);
  AttachSpinWheelHandler(world, wheel.gameObject());
  AnimatedButton& chest = FeatureButton(world, bars, "ChestButton", MapIcon::Chest, ButtonStyle::Green, "Chest", {1, 1},
                                        {-54, -252}, soon("Popups/ChestPopup"));
  // The chest's click goes to this handler and not to the screen, so it must be attached before
  // the click is bound.
  ChestHandler& chestHandler = AttachChestHandler(world, chest.gameObject(), screen);
  OnClick(chest, chestHandler, [](ChestHandler& h) { h.CheckRewardIsAwailableOrNot(); });
  OpensAtLevel(chest, 4);
  AnimatedButton& chapters = FeatureButton(world, bars, "ChaptersButton", MapIcon::Chapters, ButtonStyle::Orange,
                                           "Chapters", {1, 1}, {-54, -362}, false);
  OnClick(chapters, screen, [](LevelScreen& s) { s.OnChapterPopupOpen(); });

  // Paging by hand: down to the previous page, up to the next.
  AnimatedButton& previous = FeatureButton(world, bars, "PreviousPageButton", MapIcon::PageDown, ButtonStyle::Blue,
                                           "Back", {0, 0}, {54, 70}, false);
  OnClick(previous, handler, [](LevelManpHandler& h) { h.OnPreviousMapButtonClicked(); });
  AnimatedButton& next = FeatureButton(world, bars, "NextPageButton", MapIcon::PageUp, ButtonStyle::Blue, "More", {1, 0},
                                       {-54, 70}, false);
  OnClick(next, handler, [](LevelManpHandler& h) { h.OnNextMapButtonClicked(); });
  handler.previousButton = ObjRef(previous.gameObject());
  handler.nextButton = ObjRef(next.gameObject());

  // The way home and the settings, above the paging buttons.
  AnimatedButton& home = ui::RoundButton(world, "HomeButton", bars, ButtonStyle::Green, UiArt::IconHome(), {54, 182}, 76, {0, 0});
  ui::Label(world, "Caption", &home.transform(), "Home", {110, 26}, {0, -42}, ui::TitleText(18));
  auto& toHome = home.gameObject().AddComponent<ScreenTransition>();
  toHome.Scene = kHomeSceneName;
  OnClick(home, toHome, [](ScreenTransition& t) { t.PerformTransition(); });
  screen.backButton = Ref<AnimatedButton>(home);  // Escape goes back one screen
  AnimatedButton& settings =
      ui::RoundButton(world, "SettingsButton", bars, ButtonStyle::Blue, UiArt::IconGear(), {-54, 182}, 76, {1, 0});
  ui::Label(world, "Caption", &settings.transform(), "Settings", {110, 26}, {0, -42}, ui::TitleText(18));
  OnClick(settings, screen, [](LevelScreen& s) { s.OnSettingsButtonPressed(); });

  // Built last and on the canvas itself, so safe-area insets do not move it.
  if (MapTestToolEnabled()) BuildTestTool(world, c);
  return scene;
}

// Templates and the report provider are shared by the process and added on the first call only,
// while the scene is registered with each world passed in.
void RegisterMapScene(World& world) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    RegisterMapTemplates();
    // Works on the world it is handed at report time and captures none, so it also serves worlds
    // made later. Without a page handler, as in other scenes, the "map" key is left out.
    Automation::AddProvider("map", [](World& w, nlohmann::json& s) {
      if (w.FindComponent<LevelManpHandler>()) s["map"] = MapReport(w);
    });
  }
  world.RegisterScene(kMapSceneName, BuildMapScene);
}

}  // namespace bg
