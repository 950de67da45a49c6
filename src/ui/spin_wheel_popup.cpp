/*
 * Runs the daily wheel: a handler on the map button keeps the marker in step with the wait, and
 * the popup draws, turns and pays. A spin stores its drawn prize as pending before the wheel
 * moves, so the prize can be paid after the turn, when the popup closes early, or at the handler's
 * next start. Changes of the wait travel through the handler's TimerChanged signal to an open
 * popup, which rebuilds its note and buttons in StartHandler. The flags spinning_, animating_ and
 * guarding_ keep clicks and refreshes from cutting into a running routine.
 */
#include "ui/spin_wheel_popup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "economy/ad_manager.h"
#include "economy/reward_system.h"
#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/wiring.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "platform/ui/rect_transform.h"
#include "ui/ads_popup.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"
#include "ui/wheel_chest_art.h"

namespace bg {

namespace {

namespace PK = PreferenceKeys;

constexpr std::string_view kPath = "Popups/SpinWheelPopup";

// Whole seconds of UTC time. Callers compare it with the last second they showed, so per-frame
// updates do their work once a second.
int64_t WallSecond() { return Clock::Current().UtcNow().Ticks() / TimeSpan::TicksPerSecond; }

const Sprite& PictureOf(const SpinReward& reward) {
  return reward.isBooster ? UiArt::Booster(reward.boosterBubbles) : UiArt::Coin();
}

// A value moved from `from` towards `to` by `t` (not clamped: an easing curve may overshoot).
float Toward(float from, float to, float t) { return from + (to - from) * t; }

}  // namespace

// ------------------------------------------------------------------------------- handler

SpinWheelHandler* SpinWheelHandler::Find(World& world) { return world.FindComponent<SpinWheelHandler>(); }

// The pending prize is checked before the reward system, so Wired is consulted only when there is
// something to pay.
void SpinWheelHandler::Start() {
  SpinWheelTimer::StartHandler();
  // A spin the game was stopped in gave its spin already: its prize comes now.
  if (HasPendingSpinPrize() && Wired(RewardSystem::Instance, "SpinWheelHandler.RewardSystem")) {
    // False because no wheel is on screen to present this prize; the popup passes true when it
    // flies the prize itself.
    PayPendingSpinPrize(*RewardSystem::Instance, /*shownByGiver=*/false);
  }
  ConnectAds();
  RefreshIndicator();
}

void SpinWheelHandler::ConnectAds() {
  // Update calls this every second, so an existing link must be kept: a second one would shorten
  // the wait twice for one video.
  if (adReward_.connected()) return;
  if (AdManager* ads = AdManager::Instance()) {
    adReward_ = ads->SpinWaitRewarded.Connect([this] { ReduceTimer(); });
  }
}

void SpinWheelHandler::Update() {
  // The marker follows the wall clock: it shows up when the wait runs out.
  const int64_t second = WallSecond();
  // Tests for a different second, not a later one, so a clock set back also refreshes the marker.
  // The initial -1 lets the first frame through.
  if (second == shownSecond_) return;
  shownSecond_ = second;
  ConnectAds();  // the ad service may come up after the map
  RefreshIndicator();
}

void SpinWheelHandler::RefreshIndicator() {
  if (GameObject* i = indicator.get()) i->SetActive(SpinWheelTimer::IsSpinAvailable());
}

// The stored wait changes first and the signal comes last, because the popup's listener reads the
// timer again as soon as it is raised.
void SpinWheelHandler::ReduceTimer() {
  SpinWheelTimer::ReduceTimer();
  SpinWheelTimer::StartHandler();
  RefreshIndicator();
  TimerChanged.Emit();
}

void SpinWheelHandler::SetNextSpinAvailableTime() {
  // The wait itself was stored together with the prize.
  if (GameObject* i = indicator.get()) i->SetActive(false);
  // The popup that started the spin ignores this, as its spinning_ is already set; it refreshes
  // itself once the prize is paid.
  TimerChanged.Emit();
}

// ------------------------------------------------------------------------------- popup

void SpinWheelPopup::Start() {
  Popup::Start();
  if (SpinWheelHandler* handler = SpinWheelHandler::Find(world())) {
    timerChanged_ = handler->TimerChanged.Connect([this] {
      // A refresh in mid-spin would swap the buttons and the note under the turning wheel.
      if (!spinning_) StartHandler();
    });
  }
  SetSpriteAndAmount();
  StartHandler();
}

void SpinWheelPopup::StartHandler() {
  SpinWheelTimer::StartHandler();
  countdown_ = true;
  // Forgets the last second shown, so RefreshTimer writes the text now even if it already ran
  // within this second.
  shownSecond_ = -1;
  RefreshTimer();
  const bool available = SpinWheelTimer::IsSpinAvailable();
  if (Text* t = noteText.get()) t->text = available ? spinAvailableText : spinNotAvailableText;
  if (guarding_) return;  // the guard puts the buttons back when it ends
  if (AnimatedButton* spin = SpinButton.get()) {
    spin->gameObject().SetActive(available);
    // The second condition keeps the button dead if a refresh comes while the wheel turns.
    spin->Interactable = available && !spinning_;
  }
  if (AnimatedButton* ad = AdButton.get()) ad->gameObject().SetActive(!available);
}

void SpinWheelPopup::Update() {
  if (!countdown_) return;
  RefreshTimer();
  // Asked again because RefreshTimer may just have ended the countdown; after that no further
  // wake-up is requested.
  if (countdown_) WakeForNextWallSecond(world());
}

void SpinWheelPopup::RefreshTimer() {
  // Once a wall-clock second; stops once the wait is over (the buttons change at the next
  // StartHandler).
  const int64_t second = WallSecond();
  if (second == shownSecond_) return;
  shownSecond_ = second;
  const SpinWheelTimer::Remaining r = SpinWheelTimer::GetRemainTime();
  isSpin = r.isSpin;
  if (Text* t = TimerText.get()) t->text = r.text;
  // Cleared after the text is set, so the timer's final text is still shown.
  if (isSpin) countdown_ = false;
}

// Fills the wheel from the current set by index: reward i goes to picture i and count i, and an
// amount of 5 reads "x5". Rewards beyond the available pictures or labels are skipped.
void SpinWheelPopup::SetSpriteAndAmount() {
  if (content.veriations.empty()) return;
  const SpinRewardVeriation& set = content.veriations[static_cast<size_t>(CurrentSpinVeriation(content))];
  for (size_t i = 0; i < set.spinRewards.size(); ++i) {
    if (i < rewardSprites.size()) {
      if (Image* image = rewardSprites[i].get()) image->sprite = PictureOf(set.spinRewards[i]);
    }
    if (i < counts.size()) {
      if (Text* t = counts[i].get()) t->text = "x" + std::to_string(set.spinRewards[i].rewardAmount);
    }
  }
}

void SpinWheelPopup::SetRandomSpinVeriation() {
  // At most the first three sets take part: five sets still give 3. With no sets, the max below
  // keeps the range from being empty.
  const int count = static_cast<int>(std::min<size_t>(content.veriations.size(), 3));
  if (!Preferences::SetInt(PK::CurrentSpinVariation, random.Range(0, std::max(1, count)))) {
    Log::Warning("the wheel's next segment set could not be stored; the same set stays");
  }
  SetSpriteAndAmount();
}

void SpinWheelPopup::CalculateProbabilityForRandomReward() {
  if (content.veriations.empty()) return;
  const int r = random.Range(0, 100);
  // Holds the index inside the list: with three sets, -1 becomes 0 and 7 becomes 2.
  const size_t set = std::min<size_t>(static_cast<size_t>(std::max(0, content.currentVeriation)),
                                      content.veriations.size() - 1);
  // One roll fills in both rewardNumber and angle, so the prize and the place where the wheel
  // stops come from the same draw.
  PickSpinSegment(content.veriations[set], r, rewardNumber, angle);
}

void SpinWheelPopup::OnStartSpinButtonClicked() {
  if (spinning_ || animating_ || isClosing() || !SpinWheelTimer::IsSpinAvailable()) return;
  // Set before the routine starts, so a second click finds the spin already running.
  spinning_ = true;
  if (AnimatedButton* spin = SpinButton.get()) spin->Interactable = false;
  StartRoutine(Spin());
}

Routine SpinWheelPopup::Spin() {
  if (RewardSystem* rewards = RewardSystem::Instance) rewards->AnalyticsEvent.Emit("StartSpin", "", 0);
  CalculateProbabilityForRandomReward();
  // The draw and the spin it spends are stored before the wheel moves.
  if (content.veriations.empty() || !StartSpin(DrawnSegment())) {
    // Nothing was spent, so the flag is cleared first and StartHandler can then make the spin
    // button usable again.
    spinning_ = false;
    StartHandler();
    co_return;
  }
  if (SpinWheelHandler* handler = SpinWheelHandler::Find(world())) handler->SetNextSpinAvailableTime();
  GameObject* wheel = spinwheel.get();
  float p = 0;
  while (true) {
    // content.speed is the length of the turn in seconds: at 4, a frame of 0.02 s adds 0.005, so
    // the turn takes 200 frames. The floor of 0.01 avoids dividing by zero.
    p += world().time.deltaTime / std::max(0.01f, content.speed);
    // Set from the whole angle, not added to the last pose, so frame times cannot pile up an
    // error. It comes before the check, so the frame that reaches 1 still shows its pose.
    if (wheel) wheel->transform().localRotation = angle * SpinCurve(p);
    if (p >= 1) break;
    co_await NextFrame();
  }
  co_await NextFrame();
  SetRewardImageAndNextSpinRewards();
}

// The returned reference points into content, so it is good only while the sets stay in place. The
// clamp holds rewardNumber within the wheel's segments.
const SpinReward& SpinWheelPopup::DrawnSegment() const {
  return content.veriations[static_cast<size_t>(CurrentSpinVeriation(content))]
      .spinRewards[static_cast<size_t>(std::clamp(rewardNumber, 0, kSpinSegments - 1))];
}

void SpinWheelPopup::SetRewardImageAndNextSpinRewards() {
  spinning_ = false;
  RewardSystem* rewards = RewardSystem::Instance;
  if (!Wired(rewards, "SpinWheelPopup.RewardSystem") || content.veriations.empty()) return;
  // Still the set that was drawn from: a new one is chosen only at the end of RewardMoveAnimation.
  const SpinReward& segment = DrawnSegment();
  // Paid before the animation, so closing the popup while the prize flies costs the player
  // nothing.
  if (!PayPendingSpinPrize(*rewards, /*shownByGiver=*/true)) {
    // The spin is spent; its prize stays pending and comes at the next start.
    StartHandler();
    return;
  }
  isBooster = segment.isBooster;
  if (GameObject* image = rewardImage.get()) {
    if (Image* picture = image->GetComponent<Image>()) picture->sprite = PictureOf(segment);
  }
  StartHandler();
  StartRoutine(RewardMoveAnimation(isBooster ? shopEndPosition : coinEndPosition));
}

// Grows the prize, flies it to the target and shrinks it away, then puts a new set on the wheel.
// Without a prize image it ends at once and the set stays. While animating_ is set, no new spin
// can start.
Routine SpinWheelPopup::RewardMoveAnimation(Vec2 target) {
  GameObject* image = rewardImage.get();
  if (!image) co_return;
  animating_ = true;
  RectTransform& rect = RectTransform::Of(*image);
  // Kept because the flight moves this same object; it is put back at the end for the next prize.
  const Vec2 startPosition = rect.anchoredPosition;
  image->SetActive(true);
  image->transform().localScale = Vec3{0, 0, 1};
  if (GameObject* fx = paritcle.get()) {
    fx->SetActive(true);
    ui::Burst(world(), image->transform().parent(), startPosition, UiArt::Sparkle(), 14,
              150, 26);
  }
  Transform& t = image->transform();
  // Grow, 0.7 s.
  for (float p = 0; p < 1; co_await NextFrame()) {
    // 1.4285715 is 1 / 0.7, so p reaches 1 after 0.7 s.
    p += world().time.deltaTime * 1.4285715f;
    const float k = SpinCurve(p);
    // Moves from the current scale, not from the first one, so each frame closes the share k of
    // what is left. From 0 towards 1.3, a k of 0.1 gives 0.13 and then a k of 0.2 gives 0.364.
    t.localScale = Vec3{Toward(t.localScale.x, kImageScale.x, k), Toward(t.localScale.y, kImageScale.y, k), 1};
  }
  if (GameObject* fx = paritcle.get()) fx->SetActive(false);
  // Fly, 1.5 s.
  for (float p = 0; p < 1; co_await NextFrame()) {
    // 0.6666667 is 1 / 1.5, for a flight of 1.5 s.
    p += world().time.deltaTime * 0.6666667f;
    const float k = SpinCurve(p);
    rect.anchoredPosition = Vec2{Toward(rect.anchoredPosition.x, target.x, k), Toward(rect.anchoredPosition.y, target.y, k)};
  }
  // Shrink, 0.7 s.
  for (float p = 0; p < 1; co_await NextFrame()) {
    p += world().time.deltaTime * 1.4285715f;
    const float k = SpinCurve(p);
    t.localScale = Vec3{Toward(t.localScale.x, 0, k), Toward(t.localScale.y, 0, k), 1};
  }
  rect.anchoredPosition = startPosition;
  image->SetActive(false);
  co_await NextFrame();
  // Changed only now that the prize is hidden, so the pictures on the wheel match the prize until
  // it is gone.
  SetRandomSpinVeriation();
  animating_ = false;
}

void SpinWheelPopup::ReduceTimerButtonClicled() {
  if (guarding_ || isClosing()) return;
  if (RewardSystem* rewards = RewardSystem::Instance) {
    rewards->AnalyticsEvent.Emit("SpinWheelReduceButtonClicked", "", 0);
  }
  const bool loaded = AdManager::RewardedAdLoaded();
  // Runs whether or not a video is loaded, so repeated presses cannot open several ads or alerts
  // within the guard time.
  StartRoutine(ButtonGuard());
  if (loaded) {
    AdManager* ads = AdManager::Instance();
    // Number 4 marks the video as the wheel's. Its payout arrives through SpinWaitRewarded at the
    // handler, which shortens the wait and signals this popup.
    ads->SetRewardNumber(4);
    ads->ShowVideoAd();
    return;
  }
  GameObject* levelScreen = world().Find(kLevelScreenObject);
  BaseScreen* screen = levelScreen ? levelScreen->GetComponent<BaseScreen>() : nullptr;
  // The alert goes to the level screen when one is found, otherwise to the screen that opened this
  // popup.
  AlertAdNotLoaded(screen ? screen : ParentScreen.get());
}

// Blocks both buttons for kAdButtonGuard (4) seconds. The countdown text keeps running, since
// StartHandler skips only the buttons while guarding_ is set.
Routine SpinWheelPopup::ButtonGuard() {
  guarding_ = true;
  if (AnimatedButton* ad = AdButton.get()) ad->Interactable = false;
  if (AnimatedButton* spin = SpinButton.get()) spin->gameObject().SetActive(false);
  co_await Wait(kAdButtonGuard);
  // Must be cleared before StartHandler below, which would otherwise return before it restores the
  // spin button.
  guarding_ = false;
  if (AnimatedButton* ad = AdButton.get()) ad->Interactable = true;
  StartHandler();
}

void SpinWheelPopup::OnCloseButtonClicked() {
  // A spin cut short still gives what it drew (the spin was spent when it started).
  PayIfTurning();
  Close();
}

void SpinWheelPopup::PayIfTurning() {
  if (!spinning_) return;
  // Cleared before paying, so the close button followed by OnDestroy pays once. Without a reward
  // system the prize stays pending for the handler's next start.
  spinning_ = false;
  if (RewardSystem* rewards = RewardSystem::Instance) PayPendingSpinPrize(*rewards, /*shownByGiver=*/false);
}

// Covers a popup that goes with its scene, without the close button.
void SpinWheelPopup::OnDestroy() { PayIfTurning(); }

// ------------------------------------------------------------------------------- looks

namespace {

GameObject& BuildSpinWheelPopup(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "SpinWheelPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {520, 820}, "Lucky Wheel");
  auto& popup = root.AddComponent<SpinWheelPopup>();
  // Loaded while building, because Start paints the pictures and amounts from it.
  popup.content = LoadSpinWheelContent();
  // The click handlers below hold this Ref and check it, so a click does nothing once the popup is
  // gone.
  Ref<SpinWheelPopup> ref(popup);
  Transform* b = &body.transform();

  popup.noteText = Ref<Text>(ui::Label(world, "Note", b, popup.spinAvailableText, {480, 40}, {0, 318}, ui::DarkText(28)));

  ui::Picture(world, "Stand", b, WheelChestArt::Stand(), {0, -128}, 0.9f);

  constexpr float size = 330;
  // Turns distances measured on the wheel's picture into distances at the 330 units shown here.
  constexpr float scale = size / WheelChestArt::kWheelSize;
  GameObject& wheel = ui::Node(world, "Wheel", b, {0.5f, 0.5f}, {size, size}, {0, 80});
  ui::AddImage(wheel, WheelChestArt::Wheel());
  popup.spinwheel = ObjRef(wheel);
  for (int i = 0; i < kSpinSegments; ++i) {
    // Segment i sits at 90 - 45 i degrees: the picture near the rim, its amount inside it.
    const float a = (90.f - 45.f * static_cast<float>(i)) * kDeg2Rad;
    // Segment 0 points straight up (90 degrees), segment 1 up and to the right (45), segment 2 to
    // the right (0): clockwise from the top.
    const Vec2 dir{std::cos(a), std::sin(a)};
    Transform* w = &wheel.transform();
    // Children of the wheel, so they turn with it. The order of the pushes is the segment order
    // that SetSpriteAndAmount relies on; the coin and "x0" are replaced there.
    popup.rewardSprites.push_back(Ref<Image>(ui::Picture(world, "Picture" + std::to_string(i), w, UiArt::Coin(),
                                                         dir * (150 * scale), 0.9f)));
    popup.counts.push_back(Ref<Text>(ui::Label(world, "Count" + std::to_string(i), w, "x0", {80, 32},
                                               dir * (92 * scale), ui::TitleText(24))));
  }
  // The hub and pointer hang on the dialog body, not on the wheel, so they stay still while it
  // turns.
  ui::Picture(world, "Hub", b, WheelChestArt::Hub(), {0, 80}, 0.9f);
  ui::Picture(world, "Pointer", b, WheelChestArt::Pointer(), {0, 80 + size / 2 - 12}, 0.9f);

  GameObject& pill = ui::Node(world, "TimerPill", b, {0.5f, 0.5f}, {230, 50}, {0, -222});
  ui::AddImage(pill, UiArt::DarkPill(), Color::White(), true);
  popup.TimerText = Ref<Text>(ui::Label(world, "Timer", &pill.transform(), "00:00:00", {210, 42}, {0, 2}, ui::TitleText(30)));

  AnimatedButton& spin = ui::Button(world, "SpinButton", b, ButtonStyle::Green, {280, 86}, {0, -316});
  ui::Label(world, "Caption", &spin.transform(), "SPIN!", {240, 60}, {0, 5}, ui::TitleText(42));
  spin.onClick.AddListener([ref] {
    if (SpinWheelPopup* p = ref.get()) p->OnStartSpinButtonClicked();
  });
  popup.SpinButton = Ref<AnimatedButton>(spin);

  // Same place and size as the spin button: StartHandler shows one of the two, depending on
  // whether a spin is available.
  AnimatedButton& ad = ui::Button(world, "AdButton", b, ButtonStyle::Purple, {280, 86}, {0, -316});
  ui::Picture(world, "Play", &ad.transform(), UiArt::IconPlay(), {-96, 4}, 1.2f);
  ui::Label(world, "Caption", &ad.transform(), "Wait less", {190, 56}, {22, 5}, ui::TitleText(32));
  ad.onClick.AddListener([ref] {
    if (SpinWheelPopup* p = ref.get()) p->ReduceTimerButtonClicled();
  });
  popup.AdButton = Ref<AnimatedButton>(ad);

  // The prize: it grows over the wheel, then flies off to the coin counter (up left) or the
  // shop (down).
  GameObject& sparkle = ui::Node(world, "Particle", b, {0.5f, 0.5f}, {300, 300}, {0, 80});
  ui::AddImage(sparkle, UiArt::Glow(), Color{1, 1, 0.7f, 0.9f});
  ui::Spin(sparkle, 60);
  sparkle.SetActive(false);
  popup.paritcle = ObjRef(sparkle);
  GameObject& prize = ui::Node(world, "RewardImage", b, {0.5f, 0.5f}, {110, 110}, {0, 80});
  ui::AddImage(prize, UiArt::Coin());
  prize.SetActive(false);
  popup.rewardImage = ObjRef(prize);
  popup.coinEndPosition = {-250, 560};
  popup.shopEndPosition = {0, -560};

  // Goes through OnCloseButtonClicked, so a wheel still turning pays its prize before the popup
  // closes.
  ui::CloseButton(world, body).onClick.AddListener([ref] {
    if (SpinWheelPopup* p = ref.get()) p->OnCloseButtonClicked();
  });
  return root;
}

}  // namespace

void RegisterSpinWheelPopupTemplate() { Resources::RegisterTemplate(std::string(kPath), BuildSpinWheelPopup); }

GameObject& BuildReadyMarker(World& world, GameObject& button) {
  GameObject& marker = ui::Node(world, "Indicator", &button.transform(), {0.5f, 0.5f}, {30, 30}, {30, 30});
  ui::AddImage(marker, UiArt::Badge(ButtonStyle::Red), Color::White(), true);
  ui::Label(world, "Mark", &marker.transform(), "!", {26, 26}, {0, 1}, ui::TitleText(20));
  // The last value is the beat less the 0.8 before it, so the two add up to one kStillScreenBeat.
  ui::PulseInPoses(marker, 1.15f, 0.8f, ui::kStillScreenBeat - 0.8f);
  marker.SetActive(false);
  return marker;
}

// The marker starts hidden; once indicator is filled in, the handler's RefreshIndicator decides
// whether it shows.
SpinWheelHandler& AttachSpinWheelHandler(World& world, GameObject& button) {
  auto& handler = button.AddComponent<SpinWheelHandler>();
  handler.indicator = ObjRef(BuildReadyMarker(world, button));
  return handler;
}

}  // namespace bg
