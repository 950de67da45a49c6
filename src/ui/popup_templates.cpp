/*
 * Builds the object trees of the game's dialogs in code and registers each builder under a
 * resource path. A builder makes a root and a dialog body, adds the popup component to the root,
 * creates the pictures, labels and buttons, and stores references to the parts the popup changes
 * later. Button presses are routed to methods of that component, so behaviour lives in the popup
 * classes and only look and wiring live here. Many texts and pictures are just starting values for
 * the popup to replace. RegisterPopupTemplates has to run before a path is asked for; it also
 * stores the scene name that the end-of-level and pause dialogs read while they are being built.
 */
#include "ui/popup_templates.h"

#include <vector>

#include "ui/economy_templates.h"
#include "level/bubble_types.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/tween/tweens.h"
#include "platform/ui/slider.h"
#include "ui/ads_popup.h"
#include "ui/alert_popup.h"
#include "ui/animated_button.h"
#include "ui/bubble_cards.h"
#include "ui/end_game_popups.h"
#include "ui/level_popups.h"
#include "ui/level_widgets.h"
#include "ui/settings_popup.h"
#include "ui/transition.h"
#include "ui/ui_animator.h"
#include "ui/ui_art.h"
#include "ui/level_chest_popup.h"
#include "ui/spin_wheel_popup.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

// Holds the one scene name shared by the builders. RegisterPopupTemplates writes through the
// returned reference and AddLeaveTransition reads it; until it is written the value is "game".
std::string& LeaveScene() {
  static std::string scene = "game";
  return scene;
}

using ui::OnClick;

// Gives a popup root the black one-second transition to the leave scene. The name is read when the
// popup is built, not when it is registered, so a later RegisterPopupTemplates call affects the
// popups built after it. Win, lose and pause use this; BuildStartGame adds its own transition
// instead.
void AddLeaveTransition(GameObject& root) {
  auto& t = root.AddComponent<ScreenTransition>();
  t.Scene = LeaveScene();
  t.Duration = 1;
  t.Color = Color::Black();
}

// Element i is the sprite of the colour whose enum value is i. The cast relies on the values
// running from 0 without gaps, and the order must stay the enum's order for a lookup by type to
// find the right picture.
std::vector<Sprite> ColourSprites() {
  std::vector<Sprite> v;
  for (int i = 0; i < kNumColorBubbleTypes; ++i) v.push_back(UiArt::Bubble(static_cast<ColorBubbleType>(i)));
  return v;
}

// Indexed like ColourSprites, by the booster's enum value. The buy popup and the booster intro
// both take this list, so a booster added to the enum reaches both through the count.
std::vector<Sprite> BoosterSprites() {
  std::vector<Sprite> v;
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    v.push_back(UiArt::Booster(static_cast<PurchasableBoosterBubbleType>(i)));
  }
  return v;
}

// A row of goal entries, centred; entries are laid out as they are added.
GameObject& GoalRow(World& world, Transform* parent, Vec2 position) {
  // The node places nothing by itself. BuildLevelGoals and BuildStartGame add a GoalRowLayout to
  // it, while EndGameCommon only hands it to the popup as its goalGroup.
  return ui::Node(world, "Goals", parent, {0.5f, 0.5f}, {400, 110}, position);
}

// Spreads the children evenly around the row's centre: child i goes to (i - (n - 1) / 2) *
// spacing. With a spacing of 110, three children land at -110, 0 and 110, and two at -55 and 55.
// An empty row is left alone. Any position a child had before is overwritten, its height included.
void LayOutRow(GameObject& row, float spacing) {
  const float n = static_cast<float>(row.children().size());
  for (size_t i = 0; i < row.children().size(); ++i) {
    RectTransform::Of(*row.children()[i]).anchoredPosition = {(static_cast<float>(i) - (n - 1) / 2) * spacing, 0};
  }
}

// A star of the win popup that lands with a bounce, one after another.
Image& WinStar(World& world, Transform* parent, Vec2 position, float size, float rotation, float delay) {
  GameObject& o = ui::Node(world, "Star", parent, {0.5f, 0.5f}, {size, size}, position);
  Image& image = ui::AddImage(o, UiArt::Star());
  o.transform().localRotation = rotation;
  // Zero width and height keep the star invisible during its delay. OutBack then carries the scale
  // a little past 1 before it settles, which is the bounce.
  o.transform().localScale = Vec3{0, 0, 1};
  Tweens::Of(world).Scale(o, Vec3::One(), 0.45f).SetEase(Ease::OutBack).SetDelay(delay).SetUpdate(true);
  return image;
}

// --- small popups

GameObject& BuildAlert(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "AlertPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {440, 330}, "Oops!");
  auto& popup = root.AddComponent<AlertPopup>();
  popup.textLabel = Ref<Text>(ui::Label(world, "Text", &body.transform(), "", {380, 130}, {0, 20}, ui::DarkText(28)));
  // The dialog body makes the ribbon, so its title has to be looked up by path. If there is no
  // such child, titleLabel stays unset and the popup has no title to change.
  if (Transform* title = body.transform().Find("Ribbon/Title")) popup.titleLabel = Ref<Text>(title->gameObject().GetComponent<Text>());
  OnClick(ui::Button(world, "OkButton", &body.transform(), ButtonStyle::Green, {200, 76}, {0, -100}, "OK", 36),
          popup, [](AlertPopup& p) { p.OnButtonPressed(); });
  OnClick(ui::CloseButton(world, body), popup, [](AlertPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

// Asks a yes or no question; both texts are empty here and come from the opener. There is no
// corner close button: No calls OnCloseButtonPressed, so refusing and closing are the same action.
GameObject& BuildConfirmation(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "ConfirmationPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {460, 380}, "Are you sure?");
  auto& popup = root.AddComponent<ConfirmationPopup>();
  Transform* b = &body.transform();
  popup.primaryText = Ref<Text>(ui::Label(world, "Primary", b, "", {400, 100}, {0, 60}, ui::DarkText(30)));
  ui::LabelStyle second = ui::DarkText(24);
  // Red sets the second line, meant for a warning, apart from the dark question above it.
  second.color = {0.75f, 0.2f, 0.15f, 1};
  popup.secondaryText = Ref<Text>(ui::Label(world, "Secondary", b, "", {400, 50}, {0, -10}, second));
  OnClick(ui::Button(world, "YesButton", b, ButtonStyle::Green, {170, 76}, {-100, -110}, "Yes", 36), popup,
          [](ConfirmationPopup& p) { p.OnAcceptButtonPressed(); });
  OnClick(ui::Button(world, "NoButton", b, ButtonStyle::Red, {170, 76}, {100, -110}, "No", 36), popup,
          [](ConfirmationPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

// --- end of level

void EndGameCommon(World& world, EndGamePopup& popup, GameObject& body, float scoreY, float goalsY) {
  // Builds the part that the win and lose dialogs share. Both heights are measured from the body's
  // centre, and the caption sits 40 units above the score: BuildWin passes 30, which puts its
  // caption at 70, and BuildLose passes -5, which puts it at 35.
  Transform* b = &body.transform();
  ui::Label(world, "ScoreCaption", b, "Score", {300, 40}, {0, scoreY + 40}, ui::DarkText(28));
  ui::LabelStyle big = ui::TitleText(52);
  big.color = {1, 0.86f, 0.2f, 1};
  big.outline = UiArt::kOutline;
  popup.scoreText = Ref<Text>(ui::Label(world, "Score", b, "0", {320, 64}, {0, scoreY}, big));
  GameObject& goals = GoalRow(world, b, {0, goalsY});
  popup.goalGroup = ObjRef(goals);
  // The popup gets the builder function rather than a finished widget, so it can make one result
  // per goal once the goals are known.
  popup.endGameGoalWidgetTemplate = BuildEndGameGoalWidget;
}

GameObject& BuildWin(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "WinPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {480, 640}, "Level Complete!", -20);
  auto& popup = root.AddComponent<WinPopup>();
  popup.jingle = "WinJingle";
  AddLeaveTransition(root);
  Transform* b = &body.transform();

  GameObject& glow = ui::Node(world, "Glow", b, {0.5f, 0.5f}, {380, 380}, {0, 190});
  ui::AddImage(glow, UiArt::Glow());
  ui::Spin(glow, 18);
  // All three stars are built lit; the popup needs this sprite to show an unearned one as dark.
  popup.disabledStarSprite = UiArt::StarOff();
  // The delays are 0.25 s apart and shorter than the 0.45 s growth, so each star starts while the
  // one before it is still settling. The sparkle times below are derived from these delays and
  // have to change with them.
  popup.star1 = Ref<Image>(WinStar(world, b, {-118, 170}, 110, 14, 0.25f));
  popup.star2 = Ref<Image>(WinStar(world, b, {0, 205}, 140, 0, 0.5f));
  popup.star3 = Ref<Image>(WinStar(world, b, {118, 170}, 110, -14, 0.75f));
  // Each lit star sparkles as it lands; SetStars turns the sparkle of an unearned one off.
  ObjRef* particles[] = {&popup.star1Particles, &popup.star2Particles, &popup.star3Particles};
  // The loop below dereferences these pointers unchecked, so the three star fields must be
  // assigned before this line.
  Image* stars[] = {popup.star1.get(), popup.star2.get(), popup.star3.get()};
  for (int i = 0; i < 3; ++i) {
    // The sparkle node is a child of its star, so the burst follows the star's position, and the
    // popup can switch it off without hiding the star.
    GameObject& p = ui::Node(world, "Sparkles", &stars[i]->gameObject().transform(), {0.5f, 0.5f}, {10, 10}, {});
    *particles[i] = ObjRef(p);
    // Each burst comes 0.2 s after its star starts to grow: 0.45, 0.70 and 0.95 s against star
    // delays of 0.25, 0.50 and 0.75 s. By then the star has reached full size and is in its
    // overshoot.
    const float delay = 0.45f + 0.25f * static_cast<float>(i);
    // This tween moves nothing: its getter returns 0 and its setter drops the value. It serves as
    // a timer whose length is `delay` and whose completion starts the burst.
    Tweens::Of(world).To(p, [] { return 0.f; }, [](float) {}, 1.f, delay).SetUpdate(true).OnComplete([&world, ref = ObjRef(p)] {
      // The popup may be closed, or the node switched off for an unearned star, before the timer
      // ends. The reference is therefore resolved only now, and an inactive node gives no burst.
      if (GameObject* o = ref.get(); o && o->activeInHierarchy()) {
        ui::Burst(world, &o->transform(), {0, 0}, UiArt::Sparkle(), 12, 110, 20);
      }
    });
  }
  EndGameCommon(world, popup, body, 30, -90);
  OnClick(ui::Button(world, "ReplayButton", b, ButtonStyle::Blue, {150, 80}, {-110, -225}, "Replay", 30), popup,
          [](WinPopup& p) { p.OnReplayButtonPressed(); });
  AnimatedButton& next = ui::Button(world, "NextButton", b, ButtonStyle::Green, {210, 84}, {80, -225}, "Next", 40);
  ui::Pulse(next.gameObject(), 1.05f, 1.0f);
  OnClick(next, popup, [](WinPopup& p) { p.OnNextButtonPresed(); });
  OnClick(ui::CloseButton(world, body), popup, [](WinPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

// Shares the score and goal block with BuildWin but shows the lost life in place of the stars. The
// popup can hide the heart through lifeLost.
GameObject& BuildLose(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "LosePopup", parent);
  GameObject& body = ui::DialogBody(world, root, {480, 600}, "Level Failed");
  auto& popup = root.AddComponent<LosePopup>();
  popup.jingle = "LoseJingle";
  AddLeaveTransition(root);
  Transform* b = &body.transform();
  GameObject& heart = ui::Node(world, "Heart", b, {0.5f, 0.5f}, {130, 130}, {0, 165});
  ui::AddImage(heart, UiArt::Heart());
  // Start angle of the rocking: the tween below goes to 8 degrees and back to this -8 without end.
  // A different start angle would make the swing lopsided.
  heart.transform().localRotation = -8;
  // The label is a child of the heart, so it rocks with it and disappears with it when lifeLost is
  // switched off.
  ui::Label(world, "LifeLost", &heart.transform(), "-1", {100, 70}, {0, 6}, ui::TitleText(46));
  popup.lifeLost = ObjRef(heart);
  Tweens::Of(world)
      .LocalRotate(heart, 8, 0.6f)
      .SetEase(Ease::InOutSine)
      .SetLoops(-1, LoopType::Yoyo)
      .SetUpdate(true);
  ui::Label(world, "Hint", b, "You ran out of moves!", {400, 44}, {0, 80}, ui::DarkText(26));
  EndGameCommon(world, popup, body, -5, -110);
  AnimatedButton& replay = ui::Button(world, "ReplayButton", b, ButtonStyle::Green, {260, 84}, {0, -215}, "Try Again", 36);
  ui::Pulse(replay.gameObject(), 1.05f, 1.0f);
  OnClick(replay, popup, [](LosePopup& p) { p.OnReplayButtonPressed(); });
  OnClick(ui::CloseButton(world, body), popup, [](LosePopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

// Offers extra moves for coins or for watching an ad. The corner close button counts as quitting
// here: it calls OnQuitButtonPressed.
GameObject& BuildOutOfBubbles(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "OutOfBubblesPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {470, 600}, "Out of Moves!");
  auto& popup = root.AddComponent<OutOfBubblesPopup>();
  Transform* b = &body.transform();
  GameObject& glow = ui::Node(world, "Glow", b, {0.5f, 0.5f}, {280, 280}, {0, 130});
  ui::AddImage(glow, UiArt::Glow());
  ui::Spin(glow, 20);
  GameObject& bubbles = ui::Node(world, "Bubbles", b, {0.5f, 0.5f}, {200, 130}, {0, 130});
  ui::Picture(world, "B1", &bubbles.transform(), UiArt::Bubble(ColorBubbleType::Red), {-50, -14}, 1.3f);
  ui::Picture(world, "B2", &bubbles.transform(), UiArt::Bubble(ColorBubbleType::Blue), {50, -14}, 1.3f);
  ui::Picture(world, "B3", &bubbles.transform(), UiArt::Bubble(ColorBubbleType::Yellow), {0, 30}, 1.3f);
  ui::Pulse(bubbles, 1.06f, 1.1f);
  ui::LabelStyle plus = ui::TitleText(54);
  plus.color = {0.55f, 1, 0.4f, 1};
  plus.outline = {0.1f, 0.35f, 0.05f, 1};
  popup.numBubblesText = Ref<Text>(ui::Label(world, "NumBubbles", b, "+ 5", {200, 70}, {0, 40}, plus));
  ui::Label(world, "Hint", b, "Get extra moves and keep going!", {420, 40}, {0, -15}, ui::DarkText(24));

  // The button gets no caption of its own because caption, coin and price share its face. They are
  // placed by hand at x -70, 20 and 80 as children, so they move with the button when it pulses.
  AnimatedButton& buy = ui::Button(world, "BuyButton", b, ButtonStyle::Green, {300, 84}, {0, -95});
  ui::Label(world, "Caption", &buy.transform(), "Buy", {120, 60}, {-70, 4}, ui::TitleText(36));
  ui::Picture(world, "Coin", &buy.transform(), UiArt::Coin(), {20, 3}, 0.8f);
  // The price is drawn by two labels in the same box, this one 2 units lower than priceText. Both
  // start empty, and a new price has to be written to both or the two will differ.
  popup.priceBorderText =
      Ref<Text>(ui::Label(world, "PriceBorder", &buy.transform(), "", {100, 60}, {80, 2}, ui::TitleText(34)));
  popup.priceText = Ref<Text>(ui::Label(world, "Price", &buy.transform(), "", {100, 60}, {80, 4}, ui::TitleText(34)));
  ui::Pulse(buy.gameObject(), 1.04f, 1.0f);
  OnClick(buy, popup, [](OutOfBubblesPopup& p) { p.OnBuyButtonPressed(); });

  AnimatedButton& ad = ui::Button(world, "WatchAdButton", b, ButtonStyle::Purple, {300, 76}, {0, -190});
  ui::Picture(world, "Play", &ad.transform(), UiArt::IconPlay(), {-100, 3}, 1.1f);
  // The amount in this caption is fixed text; nothing here ties it to what the popup grants, so a
  // change of the reward needs a change here too.
  ui::Label(world, "Caption", &ad.transform(), "Watch: +3", {200, 56}, {20, 4}, ui::TitleText(30));
  popup.WatchAdButton = Ref<AnimatedButton>(ad);
  OnClick(ad, popup, [](OutOfBubblesPopup& p) { p.WatchAdButtonPresed(); });
  OnClick(ui::CloseButton(world, body), popup, [](OutOfBubblesPopup& p) { p.OnQuitButtonPressed(); });
  return root;
}

// Makes a round button with a slash over its icon for the off state. The slash starts hidden, so a
// fresh button looks switched on whatever the stored setting is; the popup has to bring it in line
// through IconToggle.
AnimatedButton& ToggleButton(World& world, Transform* parent, const char* name, const Sprite& icon, Vec2 position) {
  AnimatedButton& button = ui::RoundButton(world, name, parent, ButtonStyle::Blue, icon, position, 92);
  GameObject& mark = ui::Node(world, "Off", &button.transform(), {0.5f, 0.5f}, {56, 56}, {0, 1});
  ui::AddImage(mark, UiArt::IconSlash());
  mark.SetActive(false);
  auto& toggle = button.gameObject().AddComponent<IconToggle>();
  toggle.offMark = ObjRef(mark);
  // The icon follows the switch as it is pressed.
  Ref<IconToggle> ref(toggle);
  // This listener only changes the look. BuildPause adds the handler that changes the setting
  // afterwards, so the icon and the setting are two separate steps of one press.
  button.onClick.AddListener([ref] {
    if (IconToggle* t = ref.get()) t->SwapSprite();
  });
  return button;
}

// Builds the pause menu. The corner close button and Continue call the same method, so closing the
// dialog resumes the game.
GameObject& BuildPause(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "PausePopup", parent);
  GameObject& body = ui::DialogBody(world, root, {440, 600}, "Paused");
  auto& popup = root.AddComponent<PausePopup>();
  AddLeaveTransition(root);
  Transform* b = &body.transform();
  popup.musicButton = Ref<AnimatedButton>(ToggleButton(world, b, "MusicButton", UiArt::IconMusic(), {-115, 170}));
  popup.soundButton = Ref<AnimatedButton>(ToggleButton(world, b, "SoundButton", UiArt::IconSound(), {0, 170}));
  // The Ref was filled two lines up, so it can be dereferenced without a check; keep the
  // assignment before the wiring.
  OnClick(*popup.musicButton, popup, [](PausePopup& p) { p.OnMusicButtonPressed(); });
  OnClick(*popup.soundButton, popup, [](PausePopup& p) { p.OnSoundButtonPressed(); });
  OnClick(ui::RoundButton(world, "SettingsButton", b, ButtonStyle::Blue, UiArt::IconGear(), {115, 170}, 92), popup,
          [](PausePopup& p) { p.OnSettingsButtonPressed(); });
  OnClick(ui::Button(world, "ContinueButton", b, ButtonStyle::Green, {290, 84}, {0, 45}, "Continue", 38), popup,
          [](PausePopup& p) { p.OnContinueButtonPressed(); });
  OnClick(ui::Button(world, "RestartButton", b, ButtonStyle::Blue, {290, 80}, {0, -55}, "Restart", 34), popup,
          [](PausePopup& p) { p.OnRestartButtonPressed(); });
  OnClick(ui::Button(world, "QuitButton", b, ButtonStyle::Red, {290, 80}, {0, -150}, "Quit", 34), popup,
          [](PausePopup& p) { p.OnQuitButtonPressed(); });
  AnimatedButton& help = ui::Button(world, "HelpButton", b, ButtonStyle::Orange, {290, 62}, {0, -238}, "How to play", 30);
  OnClick(help, popup, [](PausePopup& p) { p.OnHelpButtonPressed(); });
  // Stored as an object, not as a button, so that the popup can show or hide the whole entry.
  popup.helpButton = ObjRef(help.gameObject());
  OnClick(ui::CloseButton(world, body), popup, [](PausePopup& p) { p.OnContinueButtonPressed(); });
  return root;
}

// --- level start and boosters

void GoalLists(GoalListPopup& popup) {
  // Fills the fields that LevelGoalsPopup and StartGamePopup share, so both draw goals alike.
  // goalTemplate is a function the popup calls for each goal, which is why the row is still empty
  // when the builder returns.
  popup.ColorBubbleSprites = ColourSprites();
  popup.CollectableBubbleSprites = {UiArt::Fish()};
  popup.LeafSprite = UiArt::Leaf();
  popup.goalTemplate = BuildGoalItem;
}

// Lays the goal entries out once they exist (they are made by the opener's callback).
class GoalRowLayout : public Component {
 public:
  // Distance between the centres of neighbours. A goal item is 96 units wide, so 110 leaves a gap
  // of 14, and three items take 316 of the row's 400 units.
  float spacing = 110;

 protected:
  void LateUpdate() override {
    // Only a change in the number of children triggers a new layout. Entries swapped one for one,
    // or a spacing changed later, keep the old positions until the count changes.
    if (static_cast<int>(gameObject().children().size()) != laidOut_) {
      laidOut_ = static_cast<int>(gameObject().children().size());
      LayOutRow(gameObject(), spacing);
    }
  }

 private:
  // No real count equals -1, so the first LateUpdate does a layout whatever the row holds.
  int laidOut_ = -1;
};

// Has neither an OK nor a close button, so nothing on this dialog dismisses it; that is up to the
// popup's code or its opener.
GameObject& BuildLevelGoals(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "LevelGoalsPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {460, 340}, "Goals");
  auto& popup = root.AddComponent<LevelGoalsPopup>();
  GoalLists(popup);
  ui::Label(world, "Hint", &body.transform(), "Collect them all to win!", {400, 40}, {0, 75}, ui::DarkText(26));
  GameObject& row = GoalRow(world, &body.transform(), {0, -35});
  row.AddComponent<GoalRowLayout>();
  popup.goalGroup = ObjRef(row);
  return root;
}

GameObject& BuildStartGame(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "StartGamePopup", parent);
  // The title is left empty because the builder makes its own ribbon below and keeps its label as
  // levelText, which the popup fills with the level.
  GameObject& body = ui::DialogBody(world, root, {480, 740}, "");
  auto& popup = root.AddComponent<StartGamePopup>();
  GoalLists(popup);
  // The scene is always "game" here, not LeaveScene(), since Play leads into a level wherever the
  // popup was opened. Duration and colour keep the component's defaults.
  auto& t = root.AddComponent<ScreenTransition>();
  t.Scene = "game";
  Transform* b = &body.transform();
  // Uses the names "Ribbon" and "Title" like the ribbon of other dialogs. PopupFit names "Ribbon"
  // as one of the parts to keep on the screen, so a rename would matter there.
  GameObject& ribbon = ui::Node(world, "Ribbon", b, {0.5f, 1}, {374, 78}, {0, 4});
  ui::AddImage(ribbon, UiArt::Ribbon(), Color::White(), true);
  popup.levelText = Ref<Text>(ui::Label(world, "Title", &ribbon.transform(), "Level", {360, 66}, {0, 4}, ui::TitleText(40)));
  popup.enabledStarSprite = UiArt::Star();
  // The reverse of BuildWin: these stars start dark, and the popup puts enabledStarSprite on the
  // ones already earned.
  auto star = [&](Vec2 p, float size) {
    GameObject& o = ui::Node(world, "Star", b, {0.5f, 0.5f}, {size, size}, p);
    return Ref<Image>(ui::AddImage(o, UiArt::StarOff()));
  };
  popup.star1Image = star({-100, 190}, 90);
  popup.star2Image = star({0, 215}, 110);
  popup.star3Image = star({100, 190}, 90);
  ui::Label(world, "MovesCaption", b, "Moves", {200, 36}, {0, 110}, ui::DarkText(26));
  ui::LabelStyle moves = ui::TitleText(44);
  moves.color = {0.55f, 0.85f, 1, 1};
  moves.outline = {0.05f, 0.25f, 0.5f, 1};
  popup.numBubblesText = Ref<Text>(ui::Label(world, "Moves", b, "0", {200, 56}, {0, 70}, moves));
  ui::Label(world, "GoalsCaption", b, "Goals", {200, 36}, {0, 15}, ui::DarkText(26));
  GameObject& row = GoalRow(world, b, {0, -60});
  row.AddComponent<GoalRowLayout>();
  popup.goalGroup = ObjRef(row);
  // The boosters to take into the level: tap to choose, tap again to leave.
  ui::Label(world, "BoostersCaption", b, "Boosters", {200, 36}, {0, -132}, ui::DarkText(26));
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    const auto type = static_cast<PurchasableBoosterBubbleType>(i);
    // Slots are 84 units apart and 76 wide, which leaves gaps of 8. Index 2 is the centre, so
    // indexes 0 to 4 sit at -168, -84, 0, 84 and 168. The 2 is written for five slots; another
    // count needs another middle to stay centred.
    GameObject& slot = ui::Node(world, "Booster" + std::to_string(i), b, {0.5f, 0.5f}, {76, 76},
                                {(static_cast<float>(i) - 2) * 84, -190});
    // The slot is a plain node, not made by ui::Button, so its image has to be made a raycast
    // target for taps to reach it. The press animation and the AnimatedButton are added by hand
    // below for the same reason.
    ui::AddImage(slot, UiArt::InsetPanel(), Color::White(), true).raycastTarget = true;
    auto& toggle = slot.AddComponent<StartBoosterToggle>();
    GameObject& icon = ui::Node(world, "Icon", &slot.transform(), {0.5f, 0.5f}, {60, 60}, {0, 2});
    toggle.icon = Ref<Image>(ui::AddImage(icon, UiArt::Booster(type)));
    icon.GetComponent<Image>()->preserveAspect = true;
    GameObject& badge = ui::Node(world, "Count", &slot.transform(), {0.5f, 0.5f}, {34, 34}, {26, -26});
    ui::AddImage(badge, UiArt::Badge(ButtonStyle::Blue), Color::White(), true);
    toggle.count = Ref<Text>(ui::Label(world, "Amount", &badge.transform(), "0", {34, 30}, {0, 1}, ui::TitleText(20)));
    // The chosen mark sits in the upper left corner, away from the count in the lower right, so
    // both can be read together.
    GameObject& tick = ui::Node(world, "Chosen", &slot.transform(), {0.5f, 0.5f}, {36, 36}, {-26, 26});
    ui::AddImage(tick, UiArt::Tick());
    tick.SetActive(false);
    toggle.chosenMark = ObjRef(tick);
    // The lock takes nearly the same spot as the count badge: (24, -24) against (26, -26). It
    // stands in the count's place on a locked booster.
    GameObject& lock = ui::Node(world, "Locked", &slot.transform(), {0.5f, 0.5f}, {32, 32}, {24, -24});
    ui::AddImage(lock, UiArt::Lock());
    lock.SetActive(false);
    toggle.lockedMark = ObjRef(lock);
    ui::AddPressAnimation(slot);
    // The index is captured by value because the handler runs long after the loop has ended.
    OnClick(slot.AddComponent<AnimatedButton>(), popup, [i](StartGamePopup& p) { p.OnBoosterToggled(i); });
    // Slots are pushed in index order, so boosterToggles[i] is the slot whose tap reports i.
    popup.boosterToggles.push_back(Ref<StartBoosterToggle>(toggle));
  }
  AnimatedButton& play = ui::Button(world, "PlayButton", b, ButtonStyle::Green, {260, 90}, {0, -290}, "Play", 44);
  // On the still screen's beat: the map under the popup rests between the pulses.
  ui::PulseInPoses(play.gameObject(), 1.05f, 1.0f, ui::kStillScreenBeat - 1.0f);
  popup.playButton = ObjRef(play.gameObject());
  OnClick(play, popup, [](StartGamePopup& p) { p.OnPlayButtonPressed(); });
  OnClick(ui::CloseButton(world, body), popup, [](StartGamePopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

// Sells one kind of booster, singly or in threes. Name, description and prices start empty and the
// picture is a starting value; the popup fills them in for the booster it is opened for.
GameObject& BuildBuyBoosters(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "BuyBoostersPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {470, 580}, "Booster");
  auto& popup = root.AddComponent<BuyBoostersPopup>();
  popup.boosterSprites = BoosterSprites();
  Transform* b = &body.transform();
  GameObject& glow = ui::Node(world, "Glow", b, {0.5f, 0.5f}, {260, 260}, {0, 150});
  ui::AddImage(glow, UiArt::Glow());
  ui::Spin(glow, 20);
  GameObject& icon = ui::Node(world, "BoosterImage", b, {0.5f, 0.5f}, {140, 140}, {0, 150});
  popup.boosterImage = Ref<Image>(ui::AddImage(icon, UiArt::Booster(PurchasableBoosterBubbleType::SuperAim)));
  // Enlarges the 140-unit picture to 224 units, still inside the 260-unit glow behind it.
  icon.transform().localScale = Vec3{1.6f, 1.6f, 1};
  popup.boosterNameText = Ref<Text>(ui::Label(world, "Name", b, "", {420, 50}, {0, 45}, ui::DarkText(36)));
  popup.boosterDescriptionText =
      Ref<Text>(ui::Label(world, "Description", b, "", {400, 70}, {0, -10}, ui::DarkText(24)));
  // `price` is a reference to the popup's own field, so the helper stores the new label straight
  // into it. `count` is only the text shown; `n` is what the press reports, and the two must
  // agree, as in "x3" with 3.
  auto buyButton = [&](const char* name, const char* count, Vec2 position, Ref<Text>& price, int n) {
    AnimatedButton& button = ui::Button(world, name, b, ButtonStyle::Green, {190, 110}, position);
    ui::Label(world, "Count", &button.transform(), count, {150, 44}, {0, 24}, ui::TitleText(34));
    ui::Picture(world, "Coin", &button.transform(), UiArt::Coin(), {-38, -20}, 0.7f);
    price = Ref<Text>(ui::Label(world, "Price", &button.transform(), "", {100, 44}, {22, -18}, ui::TitleText(30)));
    // Only n is captured, and by value: the helper's other variables are gone by the time the
    // button is pressed.
    OnClick(button, popup, [n](BuyBoostersPopup& p) { p.OnBuyButtonPressed(n); });
  };
  buyButton("BuyOneButton", "x1", {-105, -130}, popup.x1_BoosterPriceText, 1);
  buyButton("BuyThreeButton", "x3", {105, -130}, popup.x3_BoosterPriceText, 3);
  OnClick(ui::CloseButton(world, body), popup, [](BuyBoostersPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

// Turns the generic card into the booster popup: BuildIntroCard supplies the tree, and this adds
// the component, the picture and the handler for the OK button.
GameObject& BuildBoosterIntro(World& world, Transform* parent) {
  IntroCard card = BuildIntroCard(world, parent, "NewBubbleIntroPopup", "New Booster!", "BoosterImage");
  auto& popup = card.root->AddComponent<BoosterTutorialIntroPopup>();
  popup.boosterSprites = BoosterSprites();
  // The card's picture node comes without an image, so one is added here. It takes on the node's
  // enlarged scale and its pulse.
  popup.boosterImage = Ref<Image>(ui::AddImage(*card.picture, UiArt::Booster(PurchasableBoosterBubbleType::SuperAim)));
  popup.boosterNameText = Ref<Text>(*card.name);
  popup.boosterDescriptionText = Ref<Text>(*card.description);
  OnClick(*card.okButton, popup, [](BoosterTutorialIntroPopup& p) { p.OnCloseButtonPressed(); });
  return *card.root;
}

GameObject& TutorialPage(World& world, Transform* parent, const char* text) {
  GameObject& page = ui::Fill(world, "Page", parent);
  // A blue shot flies into the free slot under two blue bubbles: three of a colour, the group pops.
  GameObject& art = ui::Node(world, "Art", &page.transform(), {0.5f, 0.5f}, {300, 170}, {0, 95});
  // Neighbours in a row are 70 units apart and the next row is shifted by half of that, 35, and 60
  // lower. That keeps diagonal neighbours about 70 apart too: the square root of 35² + 60² is
  // about 69.5.
  const Vec2 spots[] = {{-70, 40}, {0, 40}, {70, 40}, {35, -20}};
  const ColorBubbleType colours[] = {ColorBubbleType::Blue, ColorBubbleType::Blue, ColorBubbleType::Red,
                                     ColorBubbleType::Yellow};
  for (int i = 0; i < 4; ++i) ui::Picture(world, "Bubble", &art.transform(), UiArt::Bubble(colours[i]), spots[i], 1.1f);
  Image& shot = ui::Picture(world, "Shot", &art.transform(), UiArt::Bubble(ColorBubbleType::Blue), {0, -95}, 1.1f);
  // The shot flies from (0, -95) to (-35, -20), the gap beside the yellow bubble and under the
  // blues at (-70, 40) and (0, 40). Restart puts it back at the bottom for each pass; Yoyo would
  // show it flying backwards. If `spots` moves, this target has to move with it.
  Tweens::Of(world)
      .To(shot.gameObject(), [r = &RectTransform::Of(shot.gameObject())] { return r->anchoredPosition; },
          [r = &RectTransform::Of(shot.gameObject())](Vec2 v) { r->anchoredPosition = v; }, Vec2{-35, -20}, 1.0f)
      .SetEase(Ease::InOutSine)
      .SetLoops(-1, LoopType::Restart)
      .SetUpdate(true);
  ui::Label(world, "Text", &page.transform(), text, {400, 110}, {0, -105}, ui::DarkText(26));
  return page;
}

// Has one page and no corner close button, so OK is the only control that closes it. Further pages
// would go under "Pages" and into `tutorials`; each fills the same area, so they would overlap
// unless only one is active.
GameObject& BuildTutorial(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "TutorialPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {470, 560}, "How to Play");
  auto& popup = root.AddComponent<TutorialPopup>();
  Transform* b = &body.transform();
  GameObject& pages = ui::Fill(world, "Pages", b);
  popup.tutorials.push_back(ObjRef(TutorialPage(world, &pages.transform(),
                                                "Drag to aim and let go to shoot.\nMatch 3 or more of a colour to pop them!")));
  OnClick(ui::Button(world, "OkButton", b, ButtonStyle::Green, {220, 80}, {0, -200}, "Let's go!", 34), popup,
          [](TutorialPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

// --- settings

Slider& Switch(World& world, Transform* parent, const char* name, Vec2 position) {
  // Makes an on/off switch out of a Slider. No value or range is set here, so the popup has to
  // bring it to the stored setting.
  GameObject& o = ui::Node(world, name, parent, {0.5f, 0.5f}, {120, 52}, position);
  Image& back = ui::AddImage(o, UiArt::BarBack(), Color::White(), true);
  back.raycastTarget = true;
  auto& slider = o.AddComponent<Slider>();
  GameObject& fill = world.CreateObject("Fill", &o.transform());
  auto& frt = RectTransform::Of(fill);
  // Anchored to the left edge over the full height. The size of -10 takes 5 units off top and
  // bottom, giving 42 of the 52 units, and the width starts at 0 for the slider to drive through
  // fillRect.
  frt.anchorMin = {0, 0};
  frt.anchorMax = {0, 1};
  frt.pivot = {0, 0.5f};
  frt.sizeDelta = {0, -10};
  ui::AddImage(fill, UiArt::Button(ButtonStyle::Green), Color::White(), true);
  slider.fillRect = Ref<RectTransform>(frt);
  // At 56 units the handle is taller than the 52-unit track, so it stands out by 2 units above and
  // below.
  GameObject& handle = ui::Node(world, "Handle", &o.transform(), {0, 0.5f}, {56, 56}, {});
  ui::AddImage(handle, UiArt::RoundButton(ButtonStyle::Grey));
  slider.handleRect = Ref<RectTransform>(RectTransform::Of(handle));
  return slider;
}

GameObject& BuildSettings(World& world, Transform* parent) {
  GameObject& root = ui::PopupRoot(world, "SettingsPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {460, 640}, "Settings");
  auto& popup = root.AddComponent<SettingsPopup>();
  Transform* b = &body.transform();
  ui::LabelStyle left = ui::DarkText(32);
  left.alignment = TextAnchor::MiddleLeft;
  ui::Label(world, "SoundCaption", b, "Sound", {200, 50}, {-60, 200}, left);
  ui::Label(world, "MusicCaption", b, "Music", {200, 50}, {-60, 130}, left);
  ui::Label(world, "ColorBlindCaption", b, "Colour-blind", {220, 50}, {-50, 60}, left);
  // Each switch has the same height as its caption above (200, 130 and 60), so a row is moved by
  // changing both.
  Slider& sound = Switch(world, b, "SoundSlider", {120, 200});
  Slider& music = Switch(world, b, "MusicSlider", {120, 130});
  Slider& colorBlind = Switch(world, b, "ColorBlindSlider", {120, 60});
  popup.soundSlider = Ref<Slider>(sound);
  popup.musicSlider = Ref<Slider>(music);
  popup.colorBlindSlider = Ref<Slider>(colorBlind);
  // One reference serves the slider and Retry listeners, which check it before use in case the
  // popup is gone. The sliders' listeners drop the new value they are given, as the handlers take
  // no argument.
  Ref<SettingsPopup> ref(popup);
  colorBlind.onValueChanged.AddListener([ref](float) {
    if (SettingsPopup* p = ref.get()) p->OnColorBlindSliderValueChanged();
  });
  sound.onValueChanged.AddListener([ref](float) {
    if (SettingsPopup* p = ref.get()) p->OnSoundSliderValueChanged();
  });
  music.onValueChanged.AddListener([ref](float) {
    if (SettingsPopup* p = ref.get()) p->OnMusicSliderValueChanged();
  });
  // Log in and Log out occupy exactly the same spot and both are built active. The popup holds
  // both objects so that it can switch off the one that does not apply.
  AnimatedButton& login = ui::Button(world, "FbLoginButton", b, ButtonStyle::Blue, {300, 76}, {0, -20}, "Log in", 32);
  AnimatedButton& logout = ui::Button(world, "FbLogoutButton", b, ButtonStyle::Blue, {300, 76}, {0, -20}, "Log out", 32);
  popup.fbLoginButton = ObjRef(login.gameObject());
  popup.fbLogoutButton = ObjRef(logout.gameObject());
  OnClick(login, popup, [](SettingsPopup& p) { p.OnFaceBookLoginClick(); });
  OnClick(logout, popup, [](SettingsPopup& p) { p.OnFaceBookLogoutClick(); });
  // The cloud copy's state, shown while logged in once an upload failed.
  GameObject& sync = ui::Node(world, "SyncRow", b, {0.5f, 0.5f}, {400, 60}, {0, -100});
  popup.syncRow = ObjRef(sync);
  popup.syncStatusText =
      Ref<Text>(ui::Label(world, "SyncStatus", &sync.transform(), "Not synced", {230, 50}, {-80, 0}, left));
  // The button spans x 40 to 190 and the status label -195 to 35, so they sit side by side with 5
  // units between them inside the 400-unit row.
  AnimatedButton& retry =
      ui::Button(world, "SyncRetryButton", &sync.transform(), ButtonStyle::Green, {150, 56}, {115, 0}, "Retry", 26);
  popup.syncRetryButton = ObjRef(retry.gameObject());
  retry.onClick.AddListener([ref] {
    if (SettingsPopup* p = ref.get()) p->OnSyncRetryClick();
  });
  // Hidden only after its children are built and wired. Label and Retry button are children, so
  // switching syncRow on shows them together.
  sync.SetActive(false);
  AnimatedButton& reset = ui::Button(world, "ResetProgressButton", b, ButtonStyle::Red, {300, 76}, {0, -190}, "Reset progress", 28);
  // The popup gets the button, its image and a grey sprite, which is what it needs to show the
  // button as unavailable. The image is looked up on the button's own object, where ui::Button has
  // to have put it.
  popup.resetProgressButton = Ref<AnimatedButton>(reset);
  popup.resetProgressImage = Ref<Image>(reset.gameObject().GetComponent<Image>());
  popup.resetProgressDisabledSprite = UiArt::Button(ButtonStyle::Grey);
  OnClick(reset, popup, [](SettingsPopup& p) { p.OnResetProgressButtonPressed(); });
  OnClick(ui::CloseButton(world, body), popup, [](SettingsPopup& p) { p.Close(); });
  return root;
}

}  // namespace

// Returns the component, not the object, so the caller can fill in the goal directly. The position
// is left at the centre because GoalRowLayout places the item, and the blue bubble and the 0 are
// starting values.
GoalItem& BuildGoalItem(World& world, Transform* parent) {
  GameObject& o = ui::Node(world, "GoalItem", parent, {0.5f, 0.5f}, {96, 110}, {});
  auto& item = o.AddComponent<GoalItem>();
  GameObject& icon = ui::Node(world, "Icon", &o.transform(), {0.5f, 0.5f}, {76, 76}, {0, 14});
  item.bubbleImage = Ref<Image>(ui::AddImage(icon, UiArt::Bubble(ColorBubbleType::Blue)));
  item.amountText = Ref<Text>(ui::Label(world, "Amount", &o.transform(), "0", {96, 40}, {0, -38}, ui::TitleText(30)));
  return item;
}

EndGameGoalWidget& BuildEndGameGoalWidget(World& world, Transform* parent) {
  GameObject& o = ui::Node(world, "GoalResult", parent, {0.5f, 0.5f}, {90, 90}, {});
  auto& widget = o.AddComponent<EndGameGoalWidget>();
  GameObject& icon = ui::Node(world, "Icon", &o.transform(), {0.5f, 0.5f}, {76, 76}, {});
  widget.Image = Ref<Image>(ui::AddImage(icon, UiArt::Bubble(ColorBubbleType::Blue)));
  // Tick and cross lie on the same spot and both start active, so the widget has to switch one of
  // them off when it is given the result.
  GameObject& tick = ui::Node(world, "Tick", &o.transform(), {0.5f, 0.5f}, {44, 44}, {28, -26});
  ui::AddImage(tick, UiArt::Tick());
  GameObject& cross = ui::Node(world, "Cross", &o.transform(), {0.5f, 0.5f}, {44, 44}, {28, -26});
  ui::AddImage(cross, UiArt::Cross());
  widget.TickImage = ObjRef(tick);
  widget.CrossImage = ObjRef(cross);
  return widget;
}

// Builds the card without any behaviour: no popup component is added and the OK button does
// nothing until the caller wires it, as BuildBoosterIntro does. The returned pointers do not own
// anything and are valid only while the popup's objects exist.
IntroCard BuildIntroCard(World& world, Transform* parent, const std::string& rootName, const std::string& title,
                         const std::string& pictureName) {
  IntroCard card;
  GameObject& root = ui::PopupRoot(world, rootName, parent);
  GameObject& body = ui::DialogBody(world, root, {460, 520}, title);
  card.root = &root;
  Transform* b = &body.transform();
  // Looked up by path because the dialog body makes the title. The field stays null if there is
  // none, so callers must check it.
  if (Transform* t = b->Find("Ribbon/Title")) card.title = t->gameObject().GetComponent<Text>();
  GameObject& glow = ui::Node(world, "Glow", b, {0.5f, 0.5f}, {300, 300}, {0, 110});
  ui::AddImage(glow, UiArt::Glow());
  ui::Spin(glow, 20);
  GameObject& picture = ui::Node(world, pictureName, b, {0.5f, 0.5f}, {140, 140}, {0, 110});
  constexpr float kPictureScale = 1.8f;
  picture.transform().localScale = Vec3{kPictureScale, kPictureScale, 1};
  // The pulse target is a full scale, not a factor on the current one, so it is multiplied by
  // kPictureScale: 1.07 * 1.8 = 1.926. A plain 1.07 would shrink the picture. At its largest it is
  // about 270 units, still inside the 300-unit glow.
  ui::Pulse(picture, 1.07f * kPictureScale, 1.2f);
  card.picture = &picture;
  card.name = &ui::Label(world, "Name", b, "", {420, 50}, {0, -10}, ui::DarkText(36));
  card.description = &ui::Label(world, "Description", b, "", {400, 70}, {0, -65}, ui::DarkText(24));
  card.okButton = &ui::Button(world, "OkButton", b, ButtonStyle::Green, {220, 80}, {0, -170}, "Got it!", 34);
  return card;
}

// Stores the leave scene and registers the builders, those of the other popup modules included.
// Nothing is built here, so the stored scene only has to be in place before the first popup is
// created.
void RegisterPopupTemplates(const std::string& leaveScene) {
  RegisterBubbleCardTemplate();
  LeaveScene() = leaveScene;
  RegisterEconomyTemplates();
  RegisterAdsPopupTemplate();
  RegisterSpinWheelPopupTemplate();
  RegisterChestPopupTemplate();
  // The path is the key the popup is later loaded by, so it must match the text used by the opener
  // exactly. Each builder registered here takes a world and a parent and returns the new root.
  Resources::RegisterTemplate("Popups/AlertPopup", BuildAlert);
  Resources::RegisterTemplate("Popups/ConfirmationPopup", BuildConfirmation);
  Resources::RegisterTemplate("Popups/WinPopup", BuildWin);
  Resources::RegisterTemplate("Popups/LosePopup", BuildLose);
  Resources::RegisterTemplate("Popups/OutOfBubblesPopup", BuildOutOfBubbles);
  Resources::RegisterTemplate("Popups/PausePopup", BuildPause);
  Resources::RegisterTemplate("Popups/LevelGoalsPopup", BuildLevelGoals);
  Resources::RegisterTemplate("Popups/TutorialPopup", BuildTutorial);
  // The path and the root's name say "NewBubble", but the builder makes the booster introduction.
  Resources::RegisterTemplate("Popups/NewBubbleIntroPopup", BuildBoosterIntro);
  Resources::RegisterTemplate("Popups/StartGamePopup", BuildStartGame);
  Resources::RegisterTemplate("Popups/BuyBoostersPopup", BuildBuyBoosters);
  Resources::RegisterTemplate("Popups/SettingsPopup", BuildSettings);
}

}  // namespace bg
