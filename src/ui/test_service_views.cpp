/*
 * Draws a test advertisement and a test store sheet on request, each on its own overlay canvas,
 * and passes taps back to the object that asked for it. Start subscribes to the ad provider and
 * the store, whose signals lead to ShowAd or ShowSheet; these keep a pointer to the running
 * showing or sheet and build the view. The buttons forward to that object and leave the view
 * alone. When it raises Ended, the handler clears the pointer and destroys the canvas. The
 * countdown text is read from the showing, so no time is counted here.
 */
#include "ui/test_service_views.h"

#include "platform/core/world.h"
#include "platform/render/art.h"
#include "platform/services/test_ads.h"
#include "platform/services/test_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/animated_button.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

constexpr int kAdCanvasOrder = 20000;     // over every screen, popup and scene fade
// One above the advertisement, so a sheet opened while an ad is up is drawn over it.
constexpr int kSheetCanvasOrder = 20001;

// The function-local static is built on the first call and then shared, so reopening an ad does
// not generate the panel again. The same holds for the two sprites below.
const Sprite& AdBackdrop() {
  static const Sprite s = ProceduralArt::PanelSprite(0, {0.11f, 0.2f, 0.34f, 1}, {0.03f, 0.06f, 0.12f, 1}, Color::Clear(), 0);
  return s;
}
const Sprite& AdCard() {
  static const Sprite s = ProceduralArt::PanelSprite(28, {0.98f, 0.96f, 0.9f, 1}, {0.9f, 0.86f, 0.76f, 1},
                                           {1, 0.78f, 0.2f, 1}, 6, UiArt::kPixelsPerUnit);
  return s;
}
const Sprite& SheetPanel() {
  static const Sprite s = ProceduralArt::PanelSprite(30, {1, 1, 1, 1}, {0.94f, 0.95f, 0.97f, 1}, {0.8f, 0.82f, 0.86f, 1}, 2,
                                           UiArt::kPixelsPerUnit);
  return s;
}

// Turns the outline off by both width and colour, for text that sits directly on the light card
// and sheet.
ui::LabelStyle Plain(float size, Color color, bool bold = false) {
  ui::LabelStyle s;
  s.size = size;
  s.color = color;
  s.bold = bold;
  s.outlineWidth = 0;
  s.outline = Color::Clear();
  return s;
}

}  // namespace

void TestServiceViews::Start() {
  // The callbacks capture a Ref and look it up when they run, so a signal that arrives after this
  // component is gone does nothing.
  Ref<TestServiceViews> self(this);
  if (ads) {
    adShown_ = ads->Shown.Connect([self](TestAdShowing& s) {
      if (TestServiceViews* v = self.get()) v->ShowAd(s);
    });
  }
  if (store) {
    sheetShown_ = store->SheetShown.Connect([self](TestStoreSheet& s) {
      if (TestServiceViews* v = self.get()) v->ShowSheet(s);
    });
  }
}

// The canvases are separate objects kept across scene loads, so they do not go with this
// component's scene and have to be dropped here. The signals are cut first so that no handler runs
// during the teardown.
void TestServiceViews::OnDestroy() {
  adShown_.Disconnect();
  sheetShown_.Disconnect();
  adEnded_.Disconnect();
  sheetEnded_.Disconnect();
  Drop(adView_);
  Drop(sheetView_);
}

// Takes the member by reference so that it is left empty afterwards. An empty reference is fine,
// which lets the Show methods call this without checking.
void TestServiceViews::Drop(ObjRef& view) {
  if (GameObject* o = view.get()) world().Destroy(*o);
  view = ObjRef();
}

GameObject& TestServiceViews::MakeCanvas(const char* name, int order) {
  World::BuildScope scope(world());
  GameObject& canvas = world().CreateObject(name);
  auto& c = canvas.AddComponent<Canvas>();
  c.renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  c.order = order;
  RectTransform::Of(canvas);
  world().KeepAcrossLoads(canvas);
  return canvas;
}

// ------------------------------------------------------------------------------- advertisement

void TestServiceViews::ShowAd(TestAdShowing& showing) {
  Drop(adView_);
  showing_ = &showing;
  // No real count is -1, so the first Update sees a change and fills in the label.
  shownSeconds_ = -1;
  shownReward_ = false;
  Ref<TestServiceViews> self(this);
  // The pointer is cleared before the view goes, so Update, Report and CloseAd find no showing
  // from then on. The steps work through v, a local copy, and so do not need the captured Ref once
  // the connection is cut.
  adEnded_ = showing.Ended.Connect([self] {
    if (TestServiceViews* v = self.get()) {
      v->showing_ = nullptr;
      v->adEnded_.Disconnect();
      v->Drop(v->adView_);
    }
  });

  GameObject& canvas = MakeCanvas("TestAdCanvas", kAdCanvasOrder);
  adView_ = ObjRef(canvas);
  World& w = world();
  World::BuildScope scope(w);
  Transform* c = &canvas.transform();
  GameObject& back = ui::Fill(w, "Backdrop", c);
  ui::AddImage(back, AdBackdrop(), Color::White(), true).raycastTarget = true;  // takes every touch

  // The mark that says this is no real advertisement.
  GameObject& badge = ui::Node(w, "TestAdBadge", c, {0, 1}, {150, 46}, {96, -44});
  ui::AddImage(badge, UiArt::Badge(ButtonStyle::Orange), Color::White(), true);
  ui::Label(w, "Text", &badge.transform(), "TEST AD", {140, 40}, {0, 2}, ui::TitleText(24));

  AnimatedButton& close = ui::RoundButton(w, "CloseAdButton", c, ButtonStyle::Red, UiArt::IconClose(), {-52, -46},
                                          62, {1, 1});
  close.onClick.AddListener([self] {
    if (TestServiceViews* v = self.get()) v->CloseAd();
  });

  const bool rewarded = showing.kind() == AdKind::Rewarded;
  GameObject& card = ui::Node(w, "Card", c, {0.5f, 0.5f}, {440, 520}, {0, 30});
  ui::AddImage(card, AdCard(), Color::White(), true);
  Transform* k = &card.transform();
  ui::Label(w, "Kind", k, rewarded ? "Rewarded video" : "Interstitial", {400, 40}, {0, 210},
            Plain(24, {0.55f, 0.4f, 0.25f, 1}, true));
  ui::Label(w, "Title", k, "Test Advertisement", {420, 60}, {0, 166}, ui::TitleText(40));
  GameObject& glow = ui::Node(w, "Glow", k, {0.5f, 0.5f}, {240, 240}, {0, 40});
  ui::AddImage(glow, UiArt::Glow());
  ui::Spin(glow, 25);
  const ColorBubbleType colours[] = {ColorBubbleType::Red, ColorBubbleType::Blue, ColorBubbleType::Green,
                                     ColorBubbleType::Yellow, ColorBubbleType::Purple};
  // Places the five bubbles in a zigzag around the centre: x runs -108, -54, 0, 54, 108, while y
  // is 60 for even i and 14 for odd i.
  for (int i = 0; i < 5; ++i) {
    const float x = (i - 2) * 54.f;
    const float y = 40 + ((i % 2) ? -26.f : 20.f);
    ui::Picture(w, "Bubble", k, UiArt::Bubble(colours[i]), {x, y}, 0.95f);
  }
  ui::Label(w, "Body", k, "This is a test ad from the test\nnetwork. No real advertisement\nis shown.", {400, 110},
            {0, -100}, ui::DarkText(24));
  ui::Label(w, "Unit", k, "unit " + showing.unitId(), {420, 30}, {0, -200}, Plain(16, {0.5f, 0.45f, 0.4f, 1}));

  GameObject& pill = ui::Node(w, "CountdownPill", c, {0.5f, 0}, {420, 64}, {0, 120});
  ui::AddImage(pill, UiArt::DarkPill(), Color::White(), true);
  countdown_ = Ref<Text>(ui::Label(w, "Countdown", &pill.transform(), "", {400, 56}, {0, 2}, ui::TitleText(26)));
  // Called directly so that the empty label gets its text now, and the first wake-up is booked,
  // without waiting for the next frame.
  Update();
}

void TestServiceViews::Update() {
  if (!showing_ || !countdown_) return;
  // Booked before the early return below: a wake-up that finds nothing changed must still arrange
  // the next one, or the countdown could stop. Unscaled time keeps it independent of the game's
  // time scale.
  world().WakeAt(world().time.unscaledTime + showing_->SecondsToNextCount());
  const int left = showing_->SecondsLeft();
  const bool reward = showing_->rewardEarned();
  // The reward flag is compared as well as the number, because it can change while the number
  // stays the same.
  if (left == shownSeconds_ && reward == shownReward_) return;
  shownSeconds_ = left;
  shownReward_ = reward;
  std::string text;
  // A rewarded ad changes its text on the reward flag, an interstitial on the count: with 3 left
  // it reads "Ad ends in 3 s", with 0 "Ad finished. Close it to go on."
  if (showing_->kind() == AdKind::Rewarded) {
    text = reward ? "Reward earned! Close the ad." : "Reward in " + std::to_string(left) + " s";
  } else {
    text = left > 0 ? "Ad ends in " + std::to_string(left) + " s" : "Ad finished. Close it to go on.";
  }
  countdown_->text = text;
}

nlohmann::json TestServiceViews::Report() const {
  // Becomes a JSON null, not an empty object.
  if (!showing_) return nullptr;
  return {{"kind", std::string(AdKindName(showing_->kind()))},
          {"secondsLeft", showing_->SecondsLeft()},
          {"rewardEarned", showing_->rewardEarned()}};
}

// Only passes the request on; the view is removed by the Ended handler set in ShowAd. A call with
// no ad showing does nothing.
void TestServiceViews::CloseAd() {
  if (showing_) showing_->Close();
}

// ------------------------------------------------------------------------------- store sheet

void TestServiceViews::ShowSheet(TestStoreSheet& sheet) {
  Drop(sheetView_);
  sheet_ = &sheet;
  Ref<TestServiceViews> self(this);
  // Same order as for the advertisement: once the pointer is null, a late Buy or Cancel has no
  // effect.
  sheetEnded_ = sheet.Ended.Connect([self] {
    if (TestServiceViews* v = self.get()) {
      v->sheet_ = nullptr;
      v->sheetEnded_.Disconnect();
      v->Drop(v->sheetView_);
    }
  });
  GameObject& canvas = MakeCanvas("TestStoreCanvas", kSheetCanvasOrder);
  sheetView_ = ObjRef(canvas);
  World& w = world();
  World::BuildScope scope(w);
  Transform* c = &canvas.transform();
  GameObject& dim = ui::Fill(w, "Dim", c);
  // An empty sprite tinted black at 55% opacity darkens the screen, and as a raycast target it
  // keeps touches from the screens below.
  ui::AddImage(dim, Sprite{}, {0, 0, 0, 0.55f}).raycastTarget = true;

  GameObject& panel = ui::Node(w, "Sheet", c, {0.5f, 0}, {540, 400}, {0, 180});
  ui::AddImage(panel, SheetPanel(), Color::White(), true);
  Transform* p = &panel.transform();
  ui::Label(w, "Store", p, "Test store", {300, 40}, {-90, 160}, Plain(24, {0.25f, 0.3f, 0.35f, 1}, true));
  GameObject& badge = ui::Node(w, "TestBadge", p, {0.5f, 0.5f}, {96, 36}, {200, 160});
  ui::AddImage(badge, UiArt::Badge(ButtonStyle::Orange), Color::White(), true);
  ui::Label(w, "Text", &badge.transform(), "TEST", {90, 32}, {0, 2}, ui::TitleText(20));

  ui::Picture(w, "Coins", p, UiArt::CoinStack(2), {-190, 70}, 0.8f);
  const StoreProduct& product = sheet.product();
  ui::LabelStyle title = Plain(30, {0.1f, 0.12f, 0.15f, 1}, true);
  // Title and price share the same width and x, so left alignment starts both at the same edge
  // beside the coins.
  title.alignment = TextAnchor::MiddleLeft;
  ui::Label(w, "Title", p, product.localizedTitle, {330, 44}, {40, 88}, title);
  ui::LabelStyle price = Plain(26, {0.05f, 0.45f, 0.25f, 1}, true);
  price.alignment = TextAnchor::MiddleLeft;
  ui::Label(w, "Price", p, product.localizedPrice, {330, 40}, {40, 48}, price);
  ui::Label(w, "Note", p, "Test card: no money is charged.", {480, 34}, {0, -10},
            Plain(20, {0.4f, 0.42f, 0.45f, 1}));

  // The two buttons are 230 wide with their positions 250 apart, which leaves a gap of 20 between
  // them.
  AnimatedButton& buy = ui::Button(w, "StoreBuyButton", p, ButtonStyle::Green, {230, 80}, {-125, -110}, "Buy", 34);
  buy.onClick.AddListener([self] {
    if (TestServiceViews* v = self.get()) v->Buy();
  });
  AnimatedButton& cancel = ui::Button(w, "StoreCancelButton", p, ButtonStyle::Grey, {230, 80}, {125, -110}, "Cancel", 34);
  cancel.onClick.AddListener([self] {
    if (TestServiceViews* v = self.get()) v->Cancel();
  });
}

// Like Cancel, hands the choice to the sheet and changes nothing here; the panel stays until the
// sheet raises Ended.
void TestServiceViews::Buy() {
  if (sheet_) sheet_->Buy();
}

void TestServiceViews::Cancel() {
  if (sheet_) sheet_->Cancel();
}

}  // namespace bg
