/*
 * Builds the shop and lives popups and the two header counters as object trees, and registers the
 * popups by path so that screens can open them by name. Each builder creates the nodes, attaches
 * the component that holds the logic, and stores references to the parts that component changes
 * later. Button listeners hold a Ref and test it on each press, so a press whose component is gone
 * does nothing. The shop's rows are not built with the popup: it gets a row factory, which its
 * Start calls once per pack.
 */
#include "ui/economy_templates.h"

#include "ui/buy_coins_popup.h"
#include "ui/buy_lives_popup.h"
#include "ui/header_widgets.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scroll_rect.h"
#include "ui/animated_button.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

// Shared by the row placement and the content height below; both also add the same gap of 10, and
// must agree or the last rows fall outside the scrolled area.
constexpr Vec2 kRowSize{440, 104};

PurchasableItem& BuildRow(World& world, Transform* parent, int index) {
  // Rows are stacked from the top of the list.
  GameObject& row = world.CreateObject("PurchasableItem", parent);
  auto& rt = RectTransform::Of(row);
  rt.anchorMin = rt.anchorMax = {0.5f, 1};
  rt.pivot = {0.5f, 1};
  rt.sizeDelta = kRowSize;
  // The row's top edge hangs below the list's top: index 0 at -8, index 1 at -8 - 114 = -122,
  // index 2 at -236.
  rt.anchoredPosition = {0, -8 - static_cast<float>(index) * (kRowSize.y + 10)};
  ui::AddImage(row, UiArt::InsetPanel(), Color::White(), true);
  auto& item = row.AddComponent<PurchasableItem>();
  Transform* t = &row.transform();

  // Fill picks from these by the pack's CoinIcon, so their order matters; an icon outside 0 to 5
  // keeps the first stack, set below.
  for (int i = 0; i < 6; ++i) item.coinIcons.push_back(UiArt::CoinStack(i));
  GameObject& pic = ui::Node(world, "CoinsImage", t, {0, 0.5f}, {96, 96}, {66, 2});
  item.coinsImage = Ref<Image>(ui::AddImage(pic, UiArt::CoinStack(0)));
  item.coinsImage->preserveAspect = true;
  item.coinsParticles = ObjRef(pic);

  ui::LabelStyle big = ui::TitleText(38);
  big.color = {1, 0.86f, 0.2f, 1};
  big.outline = UiArt::kOutline;
  item.numCoinsText = Ref<Text>(ui::Label(world, "NumCoins", t, "0", {170, 50}, {-10, 4}, big));

  GameObject& discount = ui::Node(world, "Discount", t, {0, 1}, {64, 64}, {26, -20});
  ui::AddImage(discount, UiArt::RoundButton(ButtonStyle::Red));
  // The label is a child of this node, so hiding the one object removes both when a pack has no
  // discount.
  item.discount = ObjRef(discount);
  item.discountText =
      Ref<Text>(ui::Label(world, "DiscountText", &discount.transform(), "", {60, 40}, {0, 1}, ui::TitleText(19)));
  discount.transform().localRotation = -12;

  // Both tags hang at the same spot on the row's top edge and start visible, so Fill must hide at
  // least one of them or they would overlap.
  auto tag = [&](const char* name, const char* caption, ButtonStyle style) {
    GameObject& b = ui::Node(world, name, t, {0.5f, 1}, {150, 28}, {-10, 0});
    ui::AddImage(b, UiArt::Badge(style), Color::White(), true);
    ui::Label(world, "Caption", &b.transform(), caption, {146, 26}, {0, 1}, ui::TitleText(15));
    return ObjRef(b);
  };
  item.mostPopular = tag("MostPopular", "MOST POPULAR", ButtonStyle::Orange);
  item.bestValue = tag("BestValue", "BEST VALUE", ButtonStyle::Purple);

  AnimatedButton& buy = ui::Button(world, "BuyButton", t, ButtonStyle::Green, {136, 64}, {-80, 0}, "", 28, {1, 0.5f});
  // "Buy" stays as the caption when the store gives no localized price.
  item.priceText = Ref<Text>(ui::Label(world, "Price", &buy.transform(), "Buy", {128, 56}, {0, 3}, ui::TitleText(28)));
  Ref<PurchasableItem> ref(item);
  buy.onClick.AddListener([ref] {
    if (PurchasableItem* i = ref.get()) i->OnPurchaseButtonPressed();
  });
  return item;
}

GameObject& BuildBuyCoinsPopup(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "BuyCoinsPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {500, 820}, "Shop", -10);
  auto& popup = root.AddComponent<BuyCoinsPopup>();
  Ref<BuyCoinsPopup> ref(popup);

  ui::Picture(world, "Coin", &body.transform(), UiArt::Coin(), {-150, -82}, 0.9f, {0.5f, 1});
  ui::Label(world, "Hint", &body.transform(), "Get coins for lives, boosters\nand extra moves!", {380, 70},
            {24, -84}, ui::DarkText(24), {0.5f, 1});

  GameObject& view = ui::Node(world, "List", &body.transform(), {0.5f, 0.5f}, {460, 660}, {0, -48});
  view.AddComponent<RectMask>();
  auto& catcher = view.AddComponent<Image>();
  catcher.color = Color::Clear();  // the whole list area takes the drag
  auto& scroll = view.AddComponent<ScrollRect>();
  GameObject& content = world.CreateObject("Content", &view.transform());
  auto& crt = RectTransform::Of(content);
  // Anchored across the full top edge, the content grows only downwards, and its sizeDelta x of 0
  // makes it exactly as wide as the view.
  crt.anchorMin = {0, 1};
  crt.anchorMax = {1, 1};
  crt.pivot = {0.5f, 1};
  const auto& items = ConfigOrShared(popup.GameConfig).IapItems;
  // Counts packs with the same filter the popup's Start uses to skip offers, since a mismatch
  // would leave empty space or cut rows off. Six packs give 16 + 6 * 114 = 700 units, more than
  // the view's 660, so the list scrolls; five give 586 and fit. The floor of one keeps the height
  // at 130 for an empty list.
  const size_t rows =
      std::max<size_t>(1, static_cast<size_t>(std::count_if(items.begin(), items.end(), [](const IapItem& i) { return !i.Offer; })));
  crt.sizeDelta = {0, 16 + static_cast<float>(rows) * (kRowSize.y + 10)};
  scroll.content = Ref<RectTransform>(crt);
  popup.purchasableItems = ObjRef(content);
  int next = 0;
  // The counter lives inside the lambda, so each popup starts from row 0 and skipped offers leave
  // no gap. It is never reset: filling the same list a second time would go on below the first
  // rows.
  popup.purchasableItemTemplate = [next](World& w, Transform* p) mutable -> PurchasableItem& {
    return BuildRow(w, p, next++);
  };

  // Over the shop's rows while the store answers a purchase; the close button stays above it,
  // so the shop can always be left.
  GameObject& loading = ui::Fill(world, "LoadingPopup", &body.transform());
  // The image has no sprite, only a dark tint, and must be a raycast target to take the touches
  // meant for the rows. Build order matters too: after the list, before the close button.
  ui::AddImage(loading, Sprite{}, {0, 0, 0, 0.62f}).raycastTarget = true;
  GameObject& pill = ui::Node(world, "Pill", &loading.transform(), {0.5f, 0.5f}, {320, 84});
  ui::AddImage(pill, UiArt::DarkPill(), Color::White(), true);
  ui::Label(world, "Text", &pill.transform(), "Please wait...", {220, 60}, {24, 2}, ui::TitleText(28));
  GameObject& spinner = ui::Node(world, "Spinner", &pill.transform(), {0, 0.5f}, {44, 44}, {50, 0});
  ui::AddImage(spinner, UiArt::Coin());
  ui::Spin(spinner, 200);
  popup.loadingPopup = ObjRef(loading);

  ui::CloseButton(world, body).onClick.AddListener([ref] {
    if (BuyCoinsPopup* p = ref.get()) p->OnCloseButtonPressed();
  });
  return root;
}

GameObject& BuildBuyLivesPopup(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "BuyLivesPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {470, 600}, "More Lives");
  auto& popup = root.AddComponent<BuyLivesPopup>();
  Ref<BuyLivesPopup> ref(popup);
  Transform* b = &body.transform();

  GameObject& glow = ui::Node(world, "Glow", b, {0.5f, 0.5f}, {260, 260}, {0, 120});
  ui::AddImage(glow, UiArt::Glow());
  ui::Spin(glow, 20);
  GameObject& heart = ui::Node(world, "Heart", b, {0.5f, 0.5f}, {150, 150}, {0, 120});
  ui::AddImage(heart, UiArt::Heart());
  ui::Pulse(heart, 1.05f, 1.2f);
  popup.livesParticles = ObjRef(heart);
  ui::Label(world, "Count", &heart.transform(), std::to_string(ConfigOrShared(nullptr).MaxLives), {100, 80}, {0, 6},
            ui::TitleText(56));
  ui::Label(world, "Text", b, "Refill all your lives\nand keep playing!", {400, 80}, {0, -10}, ui::DarkText(26));

  AnimatedButton& refill = ui::Button(world, "RefillButton", b, ButtonStyle::Green, {300, 86}, {0, -110});
  popup.refillButton = Ref<AnimatedButton>(refill);
  // The button's own background, which DisableRefillButton swaps for the grey sprite.
  popup.refillButtonImage = Ref<Image>(refill.gameObject().GetComponent<Image>());
  popup.refillButtonDisabledSprite = UiArt::Button(ButtonStyle::Grey);
  Transform* rb = &refill.transform();
  ui::Label(world, "Caption", rb, "Refill", {150, 60}, {-56, 4}, ui::TitleText(36));
  ui::Picture(world, "Coin", rb, UiArt::Coin(), {44, 3}, 0.8f);
  // Left empty because the popup's Start writes the price from its config.
  popup.refillCostText = Ref<Text>(ui::Label(world, "Cost", rb, "", {90, 60}, {100, 4}, ui::TitleText(32)));
  refill.onClick.AddListener([ref] {
    if (BuyLivesPopup* p = ref.get()) p->OnRefillButtonPressed();
  });

  AnimatedButton& ad = ui::Button(world, "AdButton", b, ButtonStyle::Purple, {300, 76}, {0, -210});
  ui::Picture(world, "Play", &ad.transform(), UiArt::IconPlay(), {-100, 3}, 1.1f);
  ui::Label(world, "Caption", &ad.transform(), "Watch: +1", {200, 56}, {20, 4}, ui::TitleText(30));
  ad.onClick.AddListener([ref] {
    if (BuyLivesPopup* p = ref.get()) p->SingleLifeRefillButtonClicked();
  });
  popup.adButton = Ref<AnimatedButton>(ad);

  ui::CloseButton(world, body).onClick.AddListener([ref] {
    if (BuyLivesPopup* p = ref.get()) p->OnCloseButtonPressed();
  });
  return root;
}

}  // namespace

// Must run before either popup is opened. The paths are the strings passed to OpenPopup, as in the
// lives popup's jump to the shop, so renaming one means changing its callers.
void RegisterEconomyTemplates() {
  Resources::RegisterTemplate("Popups/BuyCoinsPopup", BuildBuyCoinsPopup);
  Resources::RegisterTemplate("Popups/BuyLivesPopup", BuildBuyLivesPopup);
}

BuyCoinsWidget& BuildCoinsWidget(World& world, Transform* parent, Vec2 anchor, Vec2 position) {
  GameObject& o = ui::Node(world, "CoinsWidget", parent, anchor, {170, 54}, position);
  ui::AddImage(o, UiArt::DarkPill(), Color::White(), true);
  ui::Picture(world, "Coin", &o.transform(), UiArt::Coin(), {-62, 0}, 1.0f);
  auto& widget = o.AddComponent<BuyCoinsWidget>();
  ui::LabelStyle style = ui::TitleText(28);
  style.outline = {0, 0, 0, 0.45f};
  widget.numCoinsText = Ref<Text>(ui::Label(world, "NumCoins", &o.transform(), "0", {100, 44}, {4, 2}, style));
  // The plus is a plain node rather than a ui::Button, so its touch target, press animation and
  // listener are each added by hand.
  GameObject& plus = ui::Node(world, "Plus", &o.transform(), {1, 0.5f}, {40, 40}, {-6, 0});
  ui::AddImage(plus, UiArt::Plus()).raycastTarget = true;
  ui::AddPressAnimation(plus);
  auto& button = plus.AddComponent<AnimatedButton>();
  Ref<BuyCoinsWidget> ref(widget);
  button.onClick.AddListener([ref] {
    if (BuyCoinsWidget* w = ref.get()) w->OnBuyButtonPressed();
  });
  return widget;
}

BuyLivesWidget& BuildLivesWidget(World& world, Transform* parent, Vec2 anchor, Vec2 position) {
  GameObject& o = ui::Node(world, "LivesWidget", parent, anchor, {170, 54}, position);
  ui::AddImage(o, UiArt::DarkPill(), Color::White(), true);
  auto& widget = o.AddComponent<BuyLivesWidget>();
  GameObject& heart = ui::Node(world, "Heart", &o.transform(), {0, 0.5f}, {56, 56}, {22, 1});
  widget.lifeImage = Ref<Image>(ui::AddImage(heart, UiArt::Heart()));
  // Both life sprites are the same heart, so swapping them changes nothing visible; the button
  // pair below does differ, a plus against a lock.
  widget.enabledLifeSprite = UiArt::Heart();
  widget.disabledLifeSprite = UiArt::Heart();
  widget.numLivesText = Ref<Text>(ui::Label(world, "NumLives", &heart.transform(), "5", {40, 40}, {0, 3}, ui::TitleText(24)));
  ui::LabelStyle style = ui::TitleText(24);
  style.outline = {0, 0, 0, 0.45f};
  widget.timeToNextLifeText = Ref<Text>(ui::Label(world, "Timer", &o.transform(), "Full", {90, 44}, {4, 2}, style));
  GameObject& plus = ui::Node(world, "Plus", &o.transform(), {1, 0.5f}, {40, 40}, {-6, 0});
  widget.buttonImage = Ref<Image>(ui::AddImage(plus, UiArt::Plus()));
  widget.buttonImage->raycastTarget = true;
  widget.enabledButtonSprite = UiArt::Plus();
  widget.disabledButtonSprite = UiArt::Lock();
  ui::AddPressAnimation(plus);
  auto& button = plus.AddComponent<AnimatedButton>();
  Ref<BuyLivesWidget> ref(widget);
  button.onClick.AddListener([ref] {
    if (BuyLivesWidget* w = ref.get()) w->OnBuyButtonPressed();
  });
  return widget;
}

}  // namespace bg
