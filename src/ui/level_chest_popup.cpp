/*
 * Runs the level chest: a button handler that shows a marker while a chest is available, and the
 * popup in which the chest is opened. A press on the button either opens the popup for the
 * player's next level or shows a short note that the chest is still locked. In the popup the first
 * tap draws the prize, stores it and swaps the closed chest for the open one and the claim group;
 * claiming then just closes the popup. The handler and popup share the level number, passed on
 * when the popup opens, and the popup asks the handler to refresh its marker after a reveal. The
 * last part builds the popup's object tree and attaches the handler to a button.
 */
#include "ui/level_chest_popup.h"

#include <string>

#include "account/data_manager.h"
#include "economy/reward_system.h"
#include "platform/core/clock.h"
#include "platform/core/resources.h"
#include "platform/core/wiring.h"
#include "platform/core/world.h"
#include "platform/tween/tweens.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"
#include "ui/spin_wheel_popup.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"
#include "ui/wheel_chest_art.h"

namespace bg {

namespace {
// Used for the open-or-loading test, the opening and the template registration, so these three
// stay in step when the path changes.
constexpr std::string_view kPath = "Popups/ChestPopup";
constexpr float kNoteSeconds = 2.2f;
}  // namespace

// ------------------------------------------------------------------------------- handler

int ChestHandler::NextLevel() {
  // Without player data the chest is judged as for a player on level 1.
  const DataManager* data = DataManager::Instance;
  return data ? data->GetNextLevel() : 1;
}

void ChestHandler::Start() { CheckIndicator(); }

void ChestHandler::Update() {
  // Progress and the remote interval can change while the map is up.
  const int64_t second = Clock::Current().UtcNow().Ticks() / TimeSpan::TicksPerSecond;
  // Limits the check to one per clock second: frames at 12.1 s and 12.9 s both give 12, so the
  // second returns here. The test is for a difference, so a clock set back also refreshes the
  // marker.
  if (second == shownSecond_) return;
  shownSecond_ = second;
  CheckIndicator();
}

void ChestHandler::CheckIndicator() {
  currentLevel = NextLevel();
  if (GameObject* i = indicator.get()) i->SetActive(LevelChest::IsChestAvailable(currentLevel));
}

void ChestHandler::CheckRewardIsAwailableOrNot() {
  // Read afresh because the value from the last check can be up to a second old; the marker and
  // the press then apply the same availability test.
  currentLevel = NextLevel();
  if (LevelChest::IsChestAvailable(currentLevel)) {
    BaseScreen* s = screen.get();
    // A second press while the popup is open or still loading must not stack another one.
    if (!Wired(s, "ChestHandler.screen") || s->IsOpenOrLoading(std::string(kPath))) return;
    const int level = currentLevel;
    // The level is copied into the callback, so the popup keeps the level that passed the test
    // even if the handler's own field is refreshed meanwhile.
    s->OpenPopup<ChestPopup>(std::string(kPath), [level](ChestPopup& popup) { popup.currentLevel = level; });
    return;
  }
  if (Text* t = notifyText.get()) t->text = LevelChest::LockedNote();
  if (GameObject* bubble = notifyBubble.get()) {
    // "IndicatorAnimation": the note pops up, stays a moment and goes.
    Tweens& tw = Tweens::Of(world());
    // A repeated press restarts the pop from 0.2; an earlier tween left running would write the
    // same scale against the new one.
    Tweens::Kill(*bubble);
    bubble->SetActive(true);
    Transform* t = &bubble->transform();
    t->localScale = Vec3{0.2f, 0.2f, 1};
    tw.To(*bubble, [t] { return t->localScale.x; }, [t](float v) { t->localScale = Vec3{v, v, 1}; }, 1.f, 0.3f)
        .SetEase(Ease::OutBack);
    // The previous hide timer would cut the new note short: pressed at 0 s and again at 1.5 s, the
    // note stays until 3.7 s instead of vanishing at 2.2 s.
    if (noteRoutine_) StopRoutine(noteRoutine_);
    noteRoutine_ = StartRoutine(HideNoteLater());
  }
}

Routine ChestHandler::HideNoteLater() {
  co_await Wait(kNoteSeconds);
  // Cleared once the wait is over, so a later press does not try to stop a routine that has
  // already finished.
  noteRoutine_ = {};
  if (GameObject* bubble = notifyBubble.get()) bubble->SetActive(false);
}

// ------------------------------------------------------------------------------- popup

void ChestPopup::Start() {
  Popup::Start();
  // Zero means that no level was handed over by the opener.
  if (currentLevel == 0) currentLevel = ChestHandler::NextLevel();
  if (GameObject* s = stars.get()) s->SetActive(true);
}

void ChestPopup::OnGiftBoxClicked() {
  // One prize per popup: once revealed, further taps on the box do nothing, and neither does a tap
  // during closing.
  if (revealed_ || isClosing()) return;
  RewardSystem* rewards = RewardSystem::Instance;
  if (!Wired(rewards, "ChestPopup.RewardSystem")) return;
  prize = LevelChest::SetGiftBoxReward(random);
  // The prize is stored with the chest when it is revealed: a chest opened and then left, or
  // a game killed before the claim, loses nothing.
  if (!LevelChest::Collect(*rewards, currentLevel, prize)) return;
  // Set after the prize was collected. When collecting fails the chest stays closed, and another
  // tap draws a new prize.
  revealed_ = true;
  // Reported where the prize is given.
  rewards->AnalyticsEvent.Emit("GiftBoxCollected", "GiftBoxCollectedLevelNumber", currentLevel);
  if (Image* image = boosterImage.get()) image->sprite = UiArt::Booster(LevelChest::BoosterOf(prize.boosterNumber));
  if (Text* t = coinText.get()) t->text = "x " + std::to_string(prize.chestCoinAmount);
  // "TapAnimation": the lid flies open, the prize pops out; the sparkle stops.
  if (GameObject* c = chest.get()) c->SetActive(false);
  if (GameObject* c = chestOpen.get()) {
    c->SetActive(true);
    // Parented to the box that holds both chest pictures, not to the open chest itself.
    ui::Burst(world(), c->transform().parent(), {0, 40}, UiArt::Sparkle(), 18, 200, 28);
  }
  if (GameObject* s = stars.get()) s->SetActive(false);
  if (GameObject* h = tapHint.get()) h->SetActive(false);
  if (GameObject* g = claimGroup.get()) {
    g->SetActive(true);
    Transform* t = &g->transform();
    t->localScale = Vec3{0.3f, 0.3f, 1};
    Tweens::Of(world())
        .To(*g, [t] { return t->localScale.x; }, [t](float v) { t->localScale = Vec3{v, v, 1}; }, 1.f, 0.35f)
        .SetEase(Ease::OutBack);
  }
  // Updates the marker at once instead of at the handler's next once-a-second check; a scene
  // without a handler is fine.
  if (ChestHandler* h = world().FindComponent<ChestHandler>()) h->CheckIndicator();
}

void ChestPopup::OnPriceClaimButtonClicked() {
  // The reveal is tested first, so a claim that comes too early returns before TakeAction is
  // called.
  if (!revealed_ || !TakeAction()) return;
  // "ClaimPriceClick": the prize went into the stock at the reveal; the map's flights show it
  // arriving. The button gives a last bounce and the chest closes.
  if (AnimatedButton* b = claimButton.get()) b->Interactable = false;
  StartRoutine(CloseLater());
}

Routine ChestPopup::CloseLater() {
  co_await Wait(kCloseDelay);
  Close();
}

// ------------------------------------------------------------------------------- looks

namespace {

// Builds the tree hidden parts included and hands the popup references to what the reveal
// switches. The button listeners hold a Ref and test it, rather than keeping a bare pointer to the
// popup.
GameObject& BuildChestPopup(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "ChestPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {540, 680}, "Level Chest");
  auto& popup = root.AddComponent<ChestPopup>();
  Ref<ChestPopup> ref(popup);
  Transform* b = &body.transform();

  GameObject& glow = ui::Node(world, "Glow", b, {0.5f, 0.5f}, {460, 460}, {0, 60});
  ui::AddImage(glow, UiArt::Glow(), Color{1, 0.9f, 0.5f, 0.85f});
  ui::Spin(glow, 16);

  // The chest is one big button: tap to open.
  GameObject& box = ui::Node(world, "GiftBox", b, {0.5f, 0.5f}, {220, 200}, {0, 40});
  // Fully transparent, there to receive the taps over the whole box while the two chest pictures
  // below are swapped.
  ui::AddImage(box, Sprite{}, Color{0, 0, 0, 0}).raycastTarget = true;
  auto& tap = box.AddComponent<AnimatedButton>();
  tap.onClick.AddListener([ref] {
    if (ChestPopup* p = ref.get()) p->OnGiftBoxClicked();
  });
  GameObject& closed = ui::Node(world, "Chest", &box.transform(), {0.5f, 0.5f}, {220, 200});
  ui::AddImage(closed, WheelChestArt::Chest(false));
  ui::Pulse(closed, 1.05f, 0.9f);
  popup.chest = ObjRef(closed);
  GameObject& open = ui::Node(world, "ChestOpen", &box.transform(), {0.5f, 0.5f}, {220, 200});
  ui::AddImage(open, WheelChestArt::Chest(true));
  open.SetActive(false);
  popup.chestOpen = ObjRef(open);

  GameObject& stars = ui::Node(world, "Stars", b, {0.5f, 0.5f}, {300, 300}, {0, 40});
  for (int i = 0; i < 6; ++i) {
    // 1.047 radians is about 60 degrees, so six sparkles go once round an ellipse of 135 by 115.
    // Their pulse periods argument grows from 0.6 to 1.1, which keeps them out of step.
    const float a = static_cast<float>(i) * 1.047f;
    GameObject& s = ui::Node(world, "Star", &stars.transform(), {0.5f, 0.5f}, {26, 26},
                             {std::cos(a) * 135, std::sin(a) * 115});
    ui::AddImage(s, UiArt::Sparkle());
    ui::Pulse(s, 1.5f, 0.6f + 0.1f * static_cast<float>(i));
  }
  ui::Spin(stars, 20);
  popup.stars = ObjRef(stars);

  popup.tapHint = ObjRef(ui::Label(world, "Hint", b, "Tap the chest to open it!", {460, 44}, {0, -140},
                                   ui::DarkText(30)).gameObject());

  GameObject& claim = ui::Node(world, "Prize", b, {0.5f, 0.5f}, {460, 260}, {0, -170});
  Transform* c = &claim.transform();
  GameObject& well = ui::Node(world, "Well", c, {0.5f, 0.5f}, {380, 110}, {0, 60});
  ui::AddImage(well, UiArt::InsetPanel(), Color::White(), true);
  ui::Picture(world, "Coin", &well.transform(), UiArt::Coin(), {-130, 0}, 1.1f);
  // The "x 0" here and the booster picture below are placeholders that the reveal overwrites.
  popup.coinText = Ref<Text>(ui::Label(world, "Coins", &well.transform(), "x 0", {110, 50}, {-50, 0}, ui::TitleText(34)));
  popup.boosterImage = Ref<Image>(ui::Picture(world, "Booster", &well.transform(),
                                              UiArt::Booster(PurchasableBoosterBubbleType::SuperAim), {70, 0}, 0.85f));
  // Fixed text: the reveal changes the booster's picture but not this count.
  ui::Label(world, "One", &well.transform(), "x 1", {80, 50}, {140, 0}, ui::TitleText(34));
  popup.boosterSprite = ObjRef(popup.boosterImage.get()->gameObject());
  AnimatedButton& button = ui::Button(world, "ClaimButton", c, ButtonStyle::Green, {260, 86}, {0, -50});
  ui::Label(world, "Caption", &button.transform(), "Claim", {220, 60}, {0, 5}, ui::TitleText(40));
  button.onClick.AddListener([ref] {
    if (ChestPopup* p = ref.get()) p->OnPriceClaimButtonClicked();
  });
  popup.claimButton = Ref<AnimatedButton>(button);
  claim.SetActive(false);
  popup.claimGroup = ObjRef(claim);

  // Leaves without going through the claim. Before the reveal no prize has been drawn; after it
  // the prize is already stored.
  ui::CloseButton(world, body).onClick.AddListener([ref] {
    if (ChestPopup* p = ref.get()) p->Close();
  });
  return root;
}

}  // namespace

void RegisterChestPopupTemplate() { Resources::RegisterTemplate(std::string(kPath), BuildChestPopup); }

ChestHandler& AttachChestHandler(World& world, GameObject& button, BaseScreen& screen) {
  auto& handler = button.AddComponent<ChestHandler>();
  handler.screen = Ref<BaseScreen>(screen);
  handler.indicator = ObjRef(BuildReadyMarker(world, button));
  // The note sits to the left of the button (the button is on the right edge).
  GameObject& bubble = ui::Node(world, "Note", &button.transform(), {0.5f, 0.5f}, {170, 76}, {-140, 0});
  ui::AddImage(bubble, UiArt::DarkPill(), Color::White(), true);
  handler.notifyText = Ref<Text>(ui::Label(world, "Text", &bubble.transform(), "", {160, 70}, {0, 2}, ui::TitleText(22)));
  // Hidden and empty until a press on a locked chest fills in the text and shows it.
  bubble.SetActive(false);
  handler.notifyBubble = ObjRef(bubble);
  return handler;
}

}  // namespace bg
