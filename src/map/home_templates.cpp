/*
 * Builds the rating, privacy and offer popups as trees of UI objects. Each builder makes a root
 * and a dialog body, puts the popup's component on the root, and hands that component references
 * to the parts it works with. Button clicks reach the component through BindClick, so the
 * behaviour lives there and the layout here. The builders are registered by path, and a popup is
 * made when a screen opens that path.
 */
#include "map/home_templates.h"

#include "level/bubble_types.h"
#include "map/home_art.h"
#include "map/home_motion.h"
#include "map/promo_popups.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/tween/tweens.h"
#include "ui/animated_button.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

ui::LabelStyle Gold(float size) {
  ui::LabelStyle s = ui::TitleText(size);
  s.color = {1, 0.86f, 0.2f, 1};
  s.outline = UiArt::kOutline;
  return s;
}

// A soft light behind a picture, held still: turning, it would be most of what each of the
// popup's poses paints.
void GlowBehind(World& world, Transform* parent, Vec2 position, float size) {
  GameObject& glow = ui::Node(world, "Glow", parent, {0.5f, 0.5f}, {size, size}, position);
  ui::AddImage(glow, UiArt::Glow());
}

// The component sits on the root, the object returned to the caller, while the visible parts hang
// under the body.
GameObject& BuildRateUs(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "RateUsPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {470, 560}, "Rate Us");
  auto& popup = root.AddComponent<RateUsPopup>();
  Transform* b = &body.transform();
  ui::Label(world, "Question", b, "Enjoying Bubble Grove?", {420, 50}, {0, 185}, ui::DarkText(32));
  // Five stars in an arc, each pulsing a little after the one before.
  GameObject& stars = ui::Node(world, "Stars", b, {0.5f, 0.5f}, {420, 110}, {0, 105});
  // The three arrays are read by the same index and mirror around the middle star: the first
  // stands at (-160, -12) tilted by 16, the last at (160, -12) tilted by -16. A change on one side
  // needs its twin changed.
  const float xs[] = {-160, -80, 0, 80, 160}, ys[] = {-12, 6, 14, 6, -12}, rot[] = {16, 8, 0, -8, -16};
  for (int i = 0; i < 5; ++i) {
    GameObject& star = ui::Node(world, "Star", &stars.transform(), {0.5f, 0.5f}, {76, 76}, {xs[i], ys[i]});
    ui::AddImage(star, UiArt::Star());
    star.transform().localRotation = rot[i];
    // The delay grows by 0.12 s a star, from 0 for the first to 0.48 s for the fifth, so the
    // swelling runs from left to right.
    Tweens::Of(world)
        .Scale(star, Vec3{1.12f, 1.12f, 1}, 0.45f)
        .SetEase(Ease::InOutSine)
        .SetLoops(-1, LoopType::Yoyo)
        .SetDelay(0.12f * static_cast<float>(i))
        .SetUpdate(true);
    // Kept in left-to-right order, so index 0 is the leftmost star.
    popup.stars.push_back(ObjRef(star));
  }
  ui::Label(world, "Text", b, "Please rate us on the store.\nIt really helps us!",
            {410, 80}, {0, 20}, ui::DarkText(24));
  GameObject& reward = ui::Node(world, "Reward", b, {0.5f, 0.5f}, {260, 70}, {0, -55});
  ui::AddImage(reward, UiArt::InsetPanel(), Color::White(), true);
  ui::Picture(world, "Coin", &reward.transform(), UiArt::Coin(), {-60, 0}, 1.0f);
  // Fixed text: nothing here ties it to the amount paid out, so the two have to be changed
  // together.
  ui::Label(world, "Amount", &reward.transform(), "+200", {140, 56}, {30, 2}, Gold(38));
  AnimatedButton& yes = ui::Button(world, "YesButton", b, ButtonStyle::Green, {200, 84}, {-105, -185}, "Rate Now", 32);
  PulseOnBeat(yes.gameObject(), 1.05f, 1.0f);
  BindClick(yes, popup, [](RateUsPopup& p) { p.OnYesButtonClicked(); });
  BindClick(ui::Button(world, "NoButton", b, ButtonStyle::Grey, {180, 84}, {110, -185}, "Later", 32), popup,
            [](RateUsPopup& p) { p.OnNoButtonClicked(); });
  return root;
}

// Unlike the offer, this popup gets no close button here. HomeScreen opens it at each start for as
// long as the stored policy flag is 0.
GameObject& BuildPrivacy(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "PrivacyPolicyPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {480, 640}, "Your Privacy");
  auto& popup = root.AddComponent<PrivacyPolicyPopup>();
  Transform* b = &body.transform();
  GlowBehind(world, b, {0, 190}, 200);
  GameObject& shield = ui::Node(world, "Shield", b, {0.5f, 0.5f}, {110, 110}, {0, 190});
  ui::AddImage(shield, HomeArt::Shield());
  PulseOnBeat(shield, 1.05f, 1.6f);
  GameObject& inset = ui::Node(world, "Summary", b, {0.5f, 0.5f}, {420, 230}, {0, 20});
  ui::AddImage(inset, UiArt::InsetPanel(), Color::White(), true);
  // The label starts empty and the popup holds the reference to fill it. At 390 x 210 in a 420 x
  // 230 panel it keeps a margin of 15 at the sides and 10 above and below.
  popup.summaryText = Ref<Text>(ui::Label(world, "Text", &inset.transform(), "", {390, 210}, {}, ui::DarkText(22)));
  // No caption is passed to the button; the label added below brings its own size and box, to fit
  // a long line on a low button.
  AnimatedButton& policy = ui::Button(world, "PolicyButton", b, ButtonStyle::Blue, {300, 60}, {0, -135});
  ui::Label(world, "Caption", &policy.transform(), "Read Privacy Policy", {290, 50}, {0, 3}, ui::TitleText(24));
  BindClick(policy, popup, [](PrivacyPolicyPopup& p) { p.OnPrivacyPolicy(); });
  AnimatedButton& agree = ui::Button(world, "AgreeButton", b, ButtonStyle::Green, {260, 88}, {0, -235}, "I Agree", 38);
  PulseOnBeat(agree.gameObject(), 1.05f, 1.0f);
  BindClick(agree, popup, [](PrivacyPolicyPopup& p) { p.OnAgreeButtonClicked(); });
  return root;
}

// Drawing order matters in this builder: the glow is added before the coins and the badge after
// them, so that the light lies behind and the badge on top.
GameObject& BuildOffer(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "OfferPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {490, 660}, "Special Offer!");
  auto& popup = root.AddComponent<OfferPopup>();
  Transform* b = &body.transform();
  ui::Label(world, "Name", b, "Grove Starter Pack", {420, 46}, {0, 222}, ui::DarkText(32));
  GlowBehind(world, b, {0, 120}, 260);
  GameObject& coins = ui::Node(world, "Coins", b, {0.5f, 0.5f}, {150, 150}, {0, 125});
  // The node is square, so the picture's own proportions are kept rather than stretched to fill
  // it.
  ui::AddImage(coins, UiArt::CoinStack(5)).preserveAspect = true;
  PulseOnBeat(coins, 1.05f, 1.4f);
  ui::Label(world, "NumCoins", b, ui::GroupDigits(2500), {260, 60}, {0, 35}, Gold(50));
  // A badge with the saving, tilted at the corner of the coins.
  GameObject& badge = ui::Node(world, "Discount", b, {0.5f, 0.5f}, {92, 92}, {130, 170});
  ui::AddImage(badge, UiArt::RoundButton(ButtonStyle::Red));
  // The text is a child of the badge and tilts with it.
  badge.transform().localRotation = -14;
  ui::Label(world, "Text", &badge.transform(), "-60%", {88, 50}, {0, 2}, ui::TitleText(26));
  // The badge swells for 0.8 s, the button for 1.0 s and the coins for 1.4 s. They set off
  // together at the start of a beat and come to rest one after another.
  PulseOnBeat(badge, 1.08f, 0.8f);
  // Three of every booster.
  GameObject& row = ui::Node(world, "Boosters", b, {0.5f, 0.5f}, {440, 100}, {0, -60});
  ui::AddImage(row, UiArt::InsetPanel(), Color::White(), true);
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    // The offset of 2 centres a row of five: x runs -164, -82, 0, 82, 164. Another number of
    // booster types needs another offset, and perhaps a narrower step to stay within the 440
    // panel.
    const float x = (static_cast<float>(i) - 2) * 82;
    ui::Picture(world, "Booster", &row.transform(), UiArt::Booster(static_cast<PurchasableBoosterBubbleType>(i)),
                {x, 6}, 0.85f);
    ui::Label(world, "Count", &row.transform(), "x3", {60, 30}, {x + 20, -30}, ui::TitleText(22));
  }
  // The old price struck through, and the price on the button.
  ui::LabelStyle old = ui::DarkText(28);
  old.color = {0.55f, 0.45f, 0.4f, 1};
  Text& was = ui::Label(world, "OldPrice", b, "$9.99", {120, 40}, {-120, -150}, old);
  // A child of the old price, so the bar follows the text if the label is moved.
  GameObject& strike = ui::Node(world, "Strike", &was.transform(), {0.5f, 0.5f}, {90, 4}, {0, 0});
  ui::AddImage(strike, UiArt::Button(ButtonStyle::Red), Color::White(), true);
  strike.transform().localRotation = 8;
  GameObject& tag = ui::Node(world, "PriceTag", b, {0.5f, 0.5f}, {150, 64}, {50, -150});
  ui::AddImage(tag, HomeArt::PriceTag());
  // The popup gets the label itself, so the price written here can be replaced.
  popup.priceText = Ref<Text>(ui::Label(world, "Price", &tag.transform(), "$3.99", {110, 50}, {10, 2}, ui::TitleText(30)));
  popup.priceTag = ObjRef(tag);
  // The button and the note below take nearly the same place, at y -245 and -235, and both are
  // left active here. The popup holds a reference to each to choose between them.
  AnimatedButton& buy = ui::Button(world, "BuyButton", b, ButtonStyle::Green, {280, 88}, {0, -245}, "Buy Now", 38);
  popup.buyButton = ObjRef(buy.gameObject());
  // Where the store does not sell the offer.
  popup.unavailableNote = ObjRef(
      ui::Label(world, "Unavailable", b, "Not available right now.", {420, 60}, {0, -235}, ui::DarkText(30)).gameObject());
  PulseOnBeat(buy.gameObject(), 1.05f, 1.0f);
  BindClick(buy, popup, [](OfferPopup& p) { p.OnBuyButtonClicked(); });
  BindClick(ui::CloseButton(world, body), popup, [](OfferPopup& p) { p.Close(); });
  return root;
}

}  // namespace

// Call this before a screen opens one of these paths. Until then LevelScreen::OpenFeature finds no
// template for the rating or the offer and shows its alert instead.
void RegisterHomePopupTemplates() {
  Resources::RegisterTemplate("Popups/RateUsPopup", BuildRateUs);
  Resources::RegisterTemplate("Popups/PrivacyPolicyPopup", BuildPrivacy);
  Resources::RegisterTemplate("Popups/OfferPopup", BuildOffer);
}

}  // namespace bg
