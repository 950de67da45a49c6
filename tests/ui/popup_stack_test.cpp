/*
 * Checks how popups open, stack, close and keep taps from what lies under them, then how animated
 * buttons and scene transitions behave over time. A test opens a popup by template path; its
 * dimming panel joins the canvas at once, while the popup itself reaches the screen's stack in a
 * later frame, so tests step the app between opening and looking. Transitions run against three
 * small scenes that each create one recognisable object. Both fixtures keep preferences in memory
 * and detach that store in TearDown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/data_manager.h"
#include "level/game_configuration.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "ui/alert_popup.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"
#include "ui/transition.h"
#include "ui/ui_animator.h"

namespace bg::test {
namespace {

// A popup that writes down what happened to it, in order.
class LoggingPopup : public Popup {
 public:
  // Null leaves the popup silent; the template below points it at the fixture's log.
  std::vector<std::string>* log = nullptr;
  std::string name;
  std::string configuredWith;

 protected:
  // The entry is written before the base Start runs, so it shows what the configure callback had
  // already set by then.
  void Start() override {
    if (log) log->push_back(name + " open sees '" + configuredWith + "'");
    Popup::Start();
  }
};

class PopupStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::SetStore(&prefs);
    World& w = app.world();
    GameObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    RectTransform::Of(canvas);
    GameObject& screenObject = w.CreateObject("Screen");
    screen = &screenObject.AddComponent<BaseScreen>();
    screen->Canvas = ObjRef(canvas);
    for (const char* name : {"A", "B", "C"}) {
      // The plain and the animated template for a letter give their objects the same name, so
      // StackNames shows "A" for either.
      Register(std::string("Popups/Plain") + name, name, false);
      Register(std::string("Popups/Animated") + name, name, true);
    }
  }
  void TearDown() override {
    // The templates capture this fixture, so they must not outlive it.
    Resources::ClearTemplates();
    Preferences::SetStore(nullptr);
  }

  // The name is taken by value and copied into the factory, which runs later, when a popup is
  // opened.
  void Register(const std::string& path, std::string name, bool animated) {
    Resources::RegisterTemplate(path, [this, name, animated](World& w, Transform* parent) -> GameObject& {
      GameObject& o = w.CreateObject(name, parent);
      RectTransform::Of(o);
      // The state does nothing visible; having a "Close" state is what separates this popup from
      // the plain one, and it keeps the object alive for a while after Close.
      if (animated) o.AddComponent<UiAnimator>().States["Close"] = [](GameObject&) {};
      auto& p = o.AddComponent<LoggingPopup>();
      p.log = &log;
      p.name = name;
      return o;
    });
  }

  // Panels already marked for destruction are skipped, as they can still be listed among the
  // canvas's children.
  int PanelCount() {
    int n = 0;
    for (GameObject* child : screen->Canvas->children()) {
      if (child->name() == "Panel" && !child->IsBeingDestroyed()) ++n;
    }
    return n;
  }
  // Names run from the bottom of the stack to the top; an entry whose object has been destroyed
  // reads "(gone)" instead of being dropped.
  std::vector<std::string> StackNames() {
    std::vector<std::string> names;
    for (const ObjRef& r : screen->CurrentPopups) names.push_back(r ? r->name() : "(gone)");
    return names;
  }
  LoggingPopup* Top() { return screen->TopPopup<LoggingPopup>(); }

  MemoryPreferences prefs;
  HeadlessApp app;
  BaseScreen* screen = nullptr;
  std::vector<std::string> log;
};

TEST_F(PopupStackTest, OpenConfiguresBeforeTheFirstFrameAndDimsTheScreen) {
  screen->OpenPopup<LoggingPopup>("Popups/PlainA", [](LoggingPopup& p) { p.configuredWith = "level 3"; });
  EXPECT_EQ(screen->popupCount(), 0) << "not on the stack when OpenPopup returns";
  app.Step();
  EXPECT_EQ(StackNames(), std::vector<std::string>{"A"});
  EXPECT_EQ(PanelCount(), 1);
  // The log is read only after a second frame, and its single entry shows that Start ran once,
  // with the configured text in place.
  app.Step();
  EXPECT_EQ(log, std::vector<std::string>{"A open sees 'level 3'"});

  // The panel is drawn under the popup and fades in to the dark alpha in 0.2 s.
  GameObject* canvas = screen->Canvas.get();
  ASSERT_EQ(canvas->children().size(), 2u);
  EXPECT_EQ(canvas->children()[0]->name(), "Panel");
  EXPECT_EQ(canvas->children()[1]->name(), "A");
  Image* panel = canvas->children()[0]->GetComponent<Image>();
  app.RunFor(0.25);
  EXPECT_FLOAT_EQ(panel->color.a, BaseScreen::kPanelAlpha);

  EXPECT_TRUE(panel->raycastTarget) << "it blocks touches to what is under the popup";
  // Close turns the touch blocking off at once, though the panel object stays until its fade ends;
  // otherwise taps would be swallowed for another 0.2 s.
  Top()->Close();
  EXPECT_FALSE(panel->raycastTarget) << "a fading panel no longer takes touches";
  app.RunFor(0.25);
  EXPECT_EQ(PanelCount(), 0) << "the panel fades out and goes";
  EXPECT_EQ(screen->popupCount(), 0);
}

TEST_F(PopupStackTest, TwoOpensInOneFrameShowTwoPanelsAndStackInCallOrder) {
  screen->OpenPopup("Popups/PlainA");
  screen->OpenPopup("Popups/PlainB");
  app.Step();
  EXPECT_EQ(PanelCount(), 2);
  EXPECT_EQ(StackNames(), (std::vector<std::string>{"A", "B"}));
  // Each call takes the top entry, so B goes first and A second.
  screen->CloseCurrentPopup();
  EXPECT_EQ(StackNames(), std::vector<std::string>{"A"});
  screen->CloseCurrentPopup();
  screen->CloseCurrentPopup();  // nothing left: nothing happens
  EXPECT_TRUE(StackNames().empty());
}

// The out-of-shots popup's give-up path: a button handler opens the alert and closes its own
// popup in the same frame. The close takes the older popup off; the alert lands afterwards.
TEST_F(PopupStackTest, OpenFromAHandlerThatAlsoClosesLandsAfterTheClose) {
  screen->OpenPopup("Popups/PlainA");
  app.Step();
  screen->OpenPopup("Popups/PlainB");
  // B is not on the stack yet, so Top() is still A and A is what closes.
  Top()->Close();
  EXPECT_TRUE(StackNames().empty());
  app.Step();
  EXPECT_EQ(StackNames(), std::vector<std::string>{"B"});
  app.RunFor(0.3);  // A's panel has faded out
  EXPECT_EQ(PanelCount(), 1);
}

// A popup that closes itself (the goals popup on its timer) while another opened over it takes
// its own entry and panel off, never the one above, which stays the top and takes taps.
TEST_F(PopupStackTest, APopupClosingUnderAnotherTakesOnlyItselfOff) {
  screen->OpenPopup("Popups/PlainA");
  screen->OpenPopup("Popups/PlainB");
  app.Step();
  // Index 0 is the bottom entry, so A is the covered popup and B the one over it.
  GameObject* a = screen->CurrentPopups[0].get();
  GameObject* b = screen->CurrentPopups[1].get();
  a->GetComponent<Popup>()->Close();
  app.RunFor(0.3);
  EXPECT_EQ(StackNames(), std::vector<std::string>{"B"});
  EXPECT_EQ(PanelCount(), 1);
  EXPECT_EQ(screen->TopPopup(), b->GetComponent<Popup>());
  // The entry of a popup destroyed without closing comes off without touching the panels.
  app.world().Destroy(*b);
  // After this frame B's object is gone while its stack entry remains, which is the state
  // ClosePopup has to cope with. B's panel is still counted at the end.
  app.Step();
  screen->ClosePopup();
  app.RunFor(0.3);
  EXPECT_TRUE(StackNames().empty());
  EXPECT_EQ(PanelCount(), 1);
}

TEST_F(PopupStackTest, AnimatedPopupStaysForItsCloseAnimationButLeavesTheStackAtOnce) {
  struct Case {
    const char* path;
    // Zero means the object is gone after one frame. For the animated popup the two checks bracket
    // the lifetime: present at 0.45 s, gone by 0.55 s.
    double seenUntil;  // seconds after Close the object is still there
  };
  for (const Case& c : {Case{"Popups/PlainA", 0}, Case{"Popups/AnimatedA", 0.45}}) {
    SCOPED_TRACE(c.path);
    screen->OpenPopup(c.path);
    app.Step();
    // The reference is taken before Close because the entry leaves the stack at once; it turns
    // false when the object is destroyed.
    ObjRef popup = screen->CurrentPopups.back();
    popup->GetComponent<Popup>()->Close();
    EXPECT_EQ(screen->popupCount(), 0);
    if (c.seenUntil > 0) {
      app.RunFor(c.seenUntil);
      EXPECT_TRUE(popup) << "still playing Close";
      app.RunFor(0.1);
    } else {
      app.Step();
    }
    EXPECT_FALSE(popup);
  }
}

TEST_F(PopupStackTest, ASecondCloseOfTheSamePopupTakesNothingElseOff) {
  screen->OpenPopup("Popups/PlainA");
  app.Step();
  screen->OpenPopup("Popups/AnimatedB");
  app.Step();
  // No frame is stepped between the two closes, so the pointer still refers to B. If the second
  // call simply took the top entry, A would be lost.
  Popup* b = Top();
  b->Close();
  b->Close();  // a second tap, or a timer closing it too
  EXPECT_EQ(StackNames(), std::vector<std::string>{"A"});
}

TEST_F(PopupStackTest, UnknownPathLeavesTheScreenUsable) {
  screen->OpenPopup("Popups/NoSuchPopup");
  app.Step();
  app.Step();
  EXPECT_EQ(screen->popupCount(), 0);
  // A panel left behind by the failed open would go on dimming the screen and taking its touches.
  EXPECT_EQ(PanelCount(), 0);
}

TEST_F(PopupStackTest, AlertAndConfirmationCarryTheirTexts) {
  Resources::RegisterTemplate("Popups/AlertPopup", [](World& w, Transform* parent) -> GameObject& {
    GameObject& o = w.CreateObject("Alert", parent);
    o.AddComponent<AlertPopup>();
    return o;
  });
  screen->OpenPopup<AlertPopup>("Popups/AlertPopup",
                                [](AlertPopup& p) { p.SetText("Ad could not Load.\nPlease try again later."); });
  app.Step();
  auto* alert = screen->TopPopup<AlertPopup>();
  // Stops the test here if the top popup is missing or of another type, before the pointer is
  // used.
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->text(), "Ad could not Load.\nPlease try again later.");
  alert->OnButtonPressed();
  EXPECT_EQ(screen->popupCount(), 0);

  // This popup is made directly in the world and never put on the screen's stack; only its accept
  // callback and closing flag are looked at.
  GameObject& o = app.world().CreateObject("Confirm");
  auto& confirm = o.AddComponent<ConfirmationPopup>();
  int accepted = 0;
  confirm.SetInfo("Do you really want to quit the game?", "(You will lose a life)", [&] { ++accepted; });
  confirm.OnAcceptButtonPressed();
  EXPECT_EQ(accepted, 1);
  EXPECT_FALSE(confirm.isClosing()) << "accepting alone does not close";
}

TEST_F(PopupStackTest, DoubleTapOnAnAnimatedButtonFiresOnceAfterTheDelay) {
  GameObject& o = app.world().CreateObject("Button");
  auto& anim = o.AddComponent<UiAnimator>();
  int pressedAnimations = 0;
  anim.States["Pressed"] = [&](GameObject&) { ++pressedAnimations; };
  auto& button = o.AddComponent<AnimatedButton>();
  std::vector<double> firedAt;
  button.onClick.AddListener([&] { firedAt.push_back(app.world().time.unscaledTime); });
  const double t0 = app.world().time.unscaledTime;
  // The click acts 0.1 s later. The tap at 0.05 s falls inside that wait and must start neither a
  // second action nor a second animation.
  button.OnPointerClick(0);
  app.RunFor(0.05);
  button.OnPointerClick(0);
  button.OnPointerClick(1);  // not the primary button
  app.RunFor(0.3);
  ASSERT_EQ(firedAt.size(), 1u);
  // The action can only run on a frame, so it may be off by up to one frame of 1/60 s.
  EXPECT_NEAR(firedAt[0] - t0, 0.1, 1.0 / 60 + 1e-6);
  EXPECT_EQ(pressedAnimations, 1);
  // 0.05 + 0.3 + 0.3 s puts the next click about 0.65 s after the first, past the half second in
  // which taps are ignored.
  app.RunFor(0.3);  // the half second is over
  button.OnPointerClick(0);
  app.RunFor(0.2);
  EXPECT_EQ(firedAt.size(), 2u);

  button.Interactable = false;
  // Waiting out the half second first leaves Interactable as the only reason for the click to do
  // nothing.
  app.RunFor(0.6);
  button.OnPointerClick(0);
  app.RunFor(0.2);
  EXPECT_EQ(firedAt.size(), 2u);
}

TEST_F(PopupStackTest, OneActionAtATimeTapsWhileAPopupOpensGoNowhere) {
  // Three buttons on the screen's canvas, each opening its own popup; one on a popup.
  auto screenButton = [&](const char* name, const char* path) {
    GameObject& o = app.world().CreateObject(name, &screen->Canvas->transform());
    auto& b = o.AddComponent<AnimatedButton>();
    b.onClick.AddListener([this, path] { screen->OpenPopup(path); });
    return &b;
  };
  AnimatedButton* a = screenButton("OpenA", "Popups/PlainA");
  AnimatedButton* b = screenButton("OpenB", "Popups/PlainB");
  AnimatedButton* c = screenButton("OpenC", "Popups/PlainC");
  a->OnPointerClick(0);
  b->OnPointerClick(0);  // the same frame
  // Three frames are about 0.05 s, half of the 0.1 s click delay, so A's popup has not been asked
  // for yet.
  app.Step(3);
  c->OnPointerClick(0);  // three frames later, before A's click has acted
  app.RunFor(0.3);
  EXPECT_EQ(StackNames(), std::vector<std::string>{"A"});
  EXPECT_EQ(PanelCount(), 1);

  // With A open the screen's buttons go nowhere; A's own buttons act, a lower popup's do not.
  app.RunFor(0.6);
  b->OnPointerClick(0);
  app.RunFor(0.3);
  EXPECT_EQ(StackNames(), std::vector<std::string>{"A"});
  // Being a child of A's object makes this a button of popup A: it acts while A is on top and goes
  // dead once B covers it.
  GameObject& onA = app.world().CreateObject("OnA", &screen->CurrentPopups.back()->transform());
  auto& fromA = onA.AddComponent<AnimatedButton>();
  fromA.onClick.AddListener([this] { screen->OpenPopup("Popups/PlainB"); });
  fromA.OnPointerClick(0);
  app.RunFor(0.3);
  EXPECT_EQ(StackNames(), (std::vector<std::string>{"A", "B"}));
  app.RunFor(0.6);
  fromA.OnPointerClick(0);
  app.RunFor(0.3);
  EXPECT_EQ(StackNames(), (std::vector<std::string>{"A", "B"})) << "A is under B now";

  // A panel is there the moment an open starts: the frame's other taps land on it.
  Top()->Close();
  Top()->Close();
  app.RunFor(0.6);
  screen->OpenPopup("Popups/PlainC");
  // No frame has been stepped since OpenPopup, so C is not on the stack yet and the panel alone
  // has to stop the tap on b.
  EXPECT_EQ(PanelCount(), 1);
  b->OnPointerClick(0);
  app.RunFor(0.3);
  EXPECT_EQ(StackNames(), std::vector<std::string>{"C"});
}

class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::SetStore(&prefs);
    for (const char* name : {"home", "map", "game"}) {
      // The builder keeps only a pointer to the name, which stays valid because the names are
      // string literals.
      app.world().RegisterScene(name, [name](World& w) { w.CreateObject(std::string("in ") + name); });
    }
    app.world().LoadSceneImmediate("home");
  }
  void TearDown() override { Preferences::SetStore(nullptr); }

  MemoryPreferences prefs;
  HeadlessApp app;
};

TEST_F(TransitionTest, FadesOutLoadsAndFadesBack) {
  Transition::LoadLevel(app.world(), "game", 1.0f, Color::Black());
  Transition::LoadLevel(app.world(), "map", 1.0f, Color::Black());  // ignored while one runs
  // The scene changes at half of the 1 s transition. At 0.4 s the old scene is still there under a
  // mostly opaque overlay; at 0.6 s the new one is in.
  app.RunFor(0.4);
  EXPECT_EQ(app.world().sceneName(), "home");
  Image* overlay = Transition::canvasObject->GetComponentInChildren<Image>();
  ASSERT_TRUE(overlay);
  EXPECT_GT(overlay->color.a, 0.6f);
  app.RunFor(0.2);
  // Arriving at "game" also shows that the second request neither replaced the first nor followed
  // it.
  EXPECT_EQ(app.world().sceneName(), "game");
  EXPECT_TRUE(app.world().Find("in game"));
  EXPECT_TRUE(Transition::IsRunning()) << "the fade survives the load";
  app.RunFor(0.6);
  EXPECT_FALSE(Transition::IsRunning());
  EXPECT_FALSE(app.world().Find("TransitionCanvas"));
}

TEST_F(TransitionTest, ZeroDurationSwapsAfterOneFrame) {
  Transition::LoadLevel(app.world(), "map", 0, Color::White());
  app.Step();
  EXPECT_EQ(app.world().sceneName(), "map");
  app.Step(2);
  EXPECT_FALSE(Transition::IsRunning());
}

TEST_F(TransitionTest, FirstTimeTransitionSendsNewPlayersToTheSecondTarget) {
  struct Case {
    // With no value the key is left unwritten, which differs from storing a number; lives below
    // works the same way.
    std::optional<int> lastSelected;
    int nextLevel;
    const char* expected;
    std::optional<int> lives = std::nullopt;
  };
  GameConfiguration config;
  GameObject& owner = app.world().CreateObject("DataManager");
  owner.AddComponent<DataManager>(config);
  app.Step();
  // A player who won level 1 but has not chosen another level yet goes to the map too, and so
  // does a new player with no life left (no level starts without one).
  for (const Case& c : {Case{2, 2, "map"}, Case{1, 1, "game"}, Case{std::nullopt, 1, "game"}, Case{1, 2, "map"},
                        Case{1, 1, "game", 1}, Case{1, 1, "map", 0}}) {
    // Clears what the previous row stored, so a row without a value really finds no key.
    prefs.DeleteAll();
    if (c.lives) Preferences::SetInt("num_lives", *c.lives);
    if (c.lastSelected) Preferences::SetInt("last_selected_level", *c.lastSelected);
    Preferences::SetString("PlayerData", "{\"coin\":0,\"nextLevel\":" + std::to_string(c.nextLevel) +
                                             ",\"boosterList\":[0,0,0,0,0]}");
    // The manager started before these preferences were written, so it has to read them again for
    // each row.
    DataManager::Instance->LoadPlayerData();
    // Every row starts from "home", so a transition that does nothing cannot pass on the scene
    // left by the row before. The manager's instance is used again in the next row and so has to
    // outlast this load.
    app.world().LoadSceneImmediate("home");
    GameObject& o = app.world().CreateObject("PlayButton");
    auto& t = o.AddComponent<FirstTimeSceneTransition>();
    t.Scene = "map";
    t.Duration = 0;
    t.s = "game";
    t.d = 0;
    t.PerformTransition();
    // One frame swaps the scene and two more let the transition finish, so it does not block the
    // next row's request.
    app.Step(3);
    EXPECT_EQ(app.world().sceneName(), c.expected) << c.nextLevel;
  }
}

}  // namespace
}  // namespace bg::test
