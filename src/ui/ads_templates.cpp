// The daily ad reward popup and the map's rewarded-ad button, drawn in code.
#include "platform/core/resources.h"
#include "ui/base_screen.h"
#include "platform/core/world.h"
#include "ui/ads_popup.h"
#include "ui/animated_button.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

struct SlotLook {
  const Sprite* picture;
  float scale;
  const char* amount;
};

// Builds the whole object tree and fills the references AdsPopup works through: rewardList,
// timerText and regularAdButton. AdsPopup finds its slots only through rewardList, so a slot left
// out of it would never be updated.
GameObject& BuildAdsPopup(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "AdsPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {510, 640}, "Daily Rewards");
  auto& popup = root.AddComponent<AdsPopup>();
  // The click handlers hold this reference and check it on each click, so a click that outlives
  // the popup does nothing.
  Ref<AdsPopup> ref(popup);
  Transform* b = &body.transform();

  ui::Label(world, "Hint", b, "Watch a video to unlock\neach reward of the day!", {440, 70}, {0, 196}, ui::DarkText(26));

  // The prizes by position: 25 coins, 30 coins, a colour bomb, a circle bomb.
  const SlotLook looks[4] = {
      {&UiArt::CoinStack(0), 0.7f, "25"},
      {&UiArt::CoinStack(1), 0.7f, "30"},
      {&UiArt::Booster(PurchasableBoosterBubbleType::ColorBomb), 0.8f, "x1"},
      {&UiArt::Booster(PurchasableBoosterBubbleType::CircleBomb), 0.8f, "x1"},
  };
  for (int i = 0; i < 4; ++i) {
    // Gives x = -177, -59, 59 and 177, so the row is centred on 0; slots 108 wide at a step of 118
    // leave gaps of 10.
    const float x = -177 + i * 118.f;
    GameObject& slotObject = ui::Node(world, "Slot" + std::to_string(i), b, {0.5f, 0.5f}, {108, 210}, {x, 30});
    ui::AddImage(slotObject, UiArt::InsetPanel(), Color::White(), true);
    auto& slot = slotObject.AddComponent<CoinReward>();
    slot.index = i;
    slot.isBooster = i >= 2;
    // Gives 25, 30, 0 and 0: the booster slots carry no coins. These values and the amounts in
    // looks are written separately, so a changed prize must be changed in both.
    slot.rewardCoin = i == 0 ? 25 : i == 1 ? 30 : 0;
    Transform* s = &slotObject.transform();
    ui::Label(world, "Day", s, "#" + std::to_string(i + 1), {90, 30}, {0, 84}, ui::DarkText(20));
    ui::Picture(world, "Prize", s, *looks[i].picture, {0, 30}, looks[i].scale);
    ui::Label(world, "Amount", s, looks[i].amount, {90, 36}, {0, -22}, ui::TitleText(28));

    AnimatedButton& watch = ui::Button(world, "WatchButton", s, ButtonStyle::Purple, {96, 56}, {0, -72});
    ui::Picture(world, "Play", &watch.transform(), UiArt::IconPlay(), {0, 2}, 1.1f);
    // i is captured by value, so each button keeps the index of its own slot after the loop has
    // moved on.
    watch.onClick.AddListener([ref, i] {
      if (AdsPopup* p = ref.get()) p->WatchAdButtonClicked(i);
    });
    slot.adButton = Ref<AnimatedButton>(watch);

    // Sits at the same place as the watch button; CoinReward::Show keeps only one of the two
    // active.
    GameObject& claimed = ui::Node(world, "Claimed", s, {0.5f, 0.5f}, {60, 60}, {0, -72});
    ui::AddImage(claimed, UiArt::Tick());
    slot.claimedButton = ObjRef(claimed);

    GameObject& lock = ui::Node(world, "Locked", s, {0.5f, 0.5f}, {108, 210});
    // The tint has the slot's full size and is a raycast target, so it takes the touches over a
    // locked slot as well as dimming it.
    ui::AddImage(lock, Sprite{}, {0.2f, 0.12f, 0.06f, 0.45f}).raycastTarget = true;
    ui::Picture(world, "Lock", &lock.transform(), UiArt::Lock(), {0, 20}, 1.2f);
    slot.lockMark = ObjRef(lock);
    // The order of pushing is the order of unlocking: SetRewards compares positions in this list
    // with the collected count, and the index in the click handler must name the same slot.
    popup.rewardList.push_back(Ref<CoinReward>(slot));
  }

  GameObject& pill = ui::Node(world, "TimerPill", b, {0.5f, 0.5f}, {360, 52}, {0, -118});
  ui::AddImage(pill, UiArt::DarkPill(), Color::White(), true);
  // Only a starting text; the popup replaces it when it draws the row or starts the countdown.
  popup.timerText = Ref<Text>(ui::Label(world, "Timer", &pill.transform(), std::string(AdsPopup::kRewardReadyText), {340, 44}, {0, 2},
                                        ui::TitleText(24)));

  AnimatedButton& regular = ui::Button(world, "RegularAdButton", b, ButtonStyle::Green, {320, 80}, {0, -210});
  ui::Picture(world, "Play", &regular.transform(), UiArt::IconPlay(), {-108, 3}, 1.1f);
  ui::Label(world, "Caption", &regular.transform(), "Watch: +25", {180, 56}, {4, 4}, ui::TitleText(30));
  ui::Picture(world, "Coin", &regular.transform(), UiArt::Coin(), {112, 3}, 0.75f);
  regular.onClick.AddListener([ref] {
    if (AdsPopup* p = ref.get()) p->OnRegularAdButtonClicked();
  });
  popup.regularAdButton = Ref<AnimatedButton>(regular);

  ui::CloseButton(world, body).onClick.AddListener([ref] {
    if (AdsPopup* p = ref.get()) p->ClosedPopup();
  });
  return root;
}

}  // namespace

// Must run before the popup is first opened, since the screen creates popups by this path.
void RegisterAdsPopupTemplate() { Resources::RegisterTemplate("Popups/AdsPopup", BuildAdsPopup); }

// The new component's levelScreen is still empty here, so the caller has to pass the screen to
// GetRef on the returned reference; until then a tap with no video loaded shows nothing.
RewardedAdButton& BuildRewardedAdButton(World& world, Transform* parent, Vec2 anchor, Vec2 position) {
  AnimatedButton& button = ui::Button(world, "RewardedAdButton", parent, ButtonStyle::Purple, {150, 64}, position, {},
                                      32, anchor);
  ui::Picture(world, "Play", &button.transform(), UiArt::IconPlay(), {-46, 2}, 1.0f);
  ui::Label(world, "Caption", &button.transform(), "+25", {70, 50}, {6, 3}, ui::TitleText(26));
  ui::Picture(world, "Coin", &button.transform(), UiArt::Coin(), {50, 2}, 0.6f);
  auto& ad = button.gameObject().AddComponent<RewardedAdButton>();
  Ref<RewardedAdButton> ref(ad);
  button.onClick.AddListener([ref] {
    if (RewardedAdButton* r = ref.get()) r->OnAdButtonClicked();
  });
  return ad;
}

}  // namespace bg
