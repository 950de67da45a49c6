/*
 * Drives a headless world by hand and checks the life of its objects: which hooks run, in what
 * order and in which frame. Tests build objects, step the app, then compare logs, counters and
 * handles with the expected state. Activation acts at once, whereas Start, destruction and queued
 * scene loads wait for a frame to run. Other tests cover transforms, templates, application
 * events, fixed steps and subsystems.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/headless_app.h"
#include "platform/core/resources.h"

namespace bg {
namespace {

// Records every hook it receives as "name:Hook".
class Recorder : public Component {
 public:
  Recorder(std::vector<std::string>& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  // Called from Update after the count goes up, which lets a test change the world in the middle
  // of the update phase.
  std::function<void(Recorder&)> onUpdate;
  int updates = 0;

 protected:
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void Update() override {
    // Updates are counted and not logged, so the expected logs hold lifecycle hooks alone.
    ++updates;
    if (onUpdate) onUpdate(*this);
  }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }

 private:
  void Add(const char* hook) { log_.push_back(tag_ + ":" + hook); }
  std::vector<std::string>& log_;
  std::string tag_;
};

using Log_ = std::vector<std::string>;

TEST(WorldTest, ActivationPropagatesToChildrenParentsFirst) {
  Log_ log;  // before the app: teardown hooks write to it
  HeadlessApp app;
  World& w = app.world();
  GameObject& parent = w.CreateObject("parent");
  GameObject& child = w.CreateObject("child", &parent.transform());
  GameObject& grandchild = w.CreateObject("grandchild", &child.transform());
  parent.AddComponent<Recorder>(log, "p");
  child.AddComponent<Recorder>(log, "c");
  grandchild.SetActive(false);
  grandchild.AddComponent<Recorder>(log, "g");  // inactive: no hooks yet
  EXPECT_EQ(log, (Log_{"p:Awake", "p:OnEnable", "c:Awake", "c:OnEnable"}));

  log.clear();
  // Only the parent's own flag changes. The child stays activeSelf but is no longer
  // activeInHierarchy, and it is the latter that brings its OnDisable.
  parent.SetActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_EQ(log, (Log_{"p:OnDisable", "c:OnDisable"}));

  log.clear();
  grandchild.SetActive(true);  // parent chain still inactive: nothing runs
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(grandchild.activeInHierarchy());
  parent.SetActive(true);
  // Awake runs once, at the first activation in the hierarchy. The parent and child had theirs
  // earlier and get just OnEnable; the grandchild becomes active for the first time here and gets
  // both.
  EXPECT_EQ(log, (Log_{"p:OnEnable", "c:OnEnable", "g:Awake", "g:OnEnable"}));

  log.clear();
  app.Step();
  // Start has waited for the first frame and comes once for each component, although two of them
  // were enabled twice before it.
  EXPECT_EQ(log, (Log_{"p:Start", "c:Start", "g:Start"}));
}

TEST(WorldTest, BuildScopeDefersAwakeUntilTheTreeExists) {
  HeadlessApp app;
  World& w = app.world();
  struct SeesChild : Component {
    // Stays at -1 until Awake has run, which tells "not called yet" apart from "called with no
    // children".
    int childrenAtAwake = -1;
    void Awake() override { childrenAtAwake = transform().childCount(); }
  };
  SeesChild* seen = nullptr;
  {
    // Awake is held back until this scope object is destroyed at the closing brace. Without it,
    // Awake would run inside AddComponent, before the child exists, and count 0.
    World::BuildScope scope(w);
    GameObject& root = w.CreateObject("root");
    seen = &root.AddComponent<SeesChild>();
    w.CreateObject("visual", &root.transform());
    EXPECT_EQ(seen->childrenAtAwake, -1);
  }
  EXPECT_EQ(seen->childrenAtAwake, 1);
}

TEST(WorldTest, DestroyDuringUpdateIsDeferredToTheEndOfTheFrame) {
  Log_ log;  // before the app: teardown hooks write to it
  HeadlessApp app;
  World& w = app.world();
  GameObject& a = w.CreateObject("a");
  GameObject& b = w.CreateObject("b");
  GameObject& bChild = w.CreateObject("bChild", &b.transform());
  auto& ra = a.AddComponent<Recorder>(log, "a");
  auto& rb = b.AddComponent<Recorder>(log, "b");
  bChild.AddComponent<Recorder>(log, "bc");
  // Handles are needed because the references b and bChild dangle once the frame ends; a handle
  // can still be asked whether its object lives.
  ObjRef bRef(b), childRef(bChild);
  app.Step();  // starts
  log.clear();

  int bUpdates = 0;
  rb.onUpdate = [&](Recorder&) { ++bUpdates; };
  ra.onUpdate = [&](Recorder&) { w.Destroy(b); };
  app.Step();
  // b still received its Update in the frame it was destroyed, then went away at the end.
  EXPECT_EQ(bUpdates, 1);
  // The whole subtree is disabled before any of it gets OnDestroy, and within both passes the
  // parent comes before the child.
  EXPECT_EQ(log, (Log_{"b:OnDisable", "bc:OnDisable", "b:OnDestroy", "bc:OnDestroy"}));
  EXPECT_FALSE(bRef);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(w.Find("b"), nullptr);
  EXPECT_EQ(w.roots().size(), 1u);

  // The handler refers to b, which no longer exists, so it must go before the next step calls it
  // again.
  ra.onUpdate = nullptr;
  app.Step();
  // The three updates are the starting step, the step that destroyed b, and this last one.
  EXPECT_EQ(ra.updates, 3);
}

TEST(WorldTest, HandlesReadEmptyAfterDestroyEvenWhenTheSlotIsReused) {
  Log_ log;
  HeadlessApp app;
  World& w = app.world();
  GameObject& first = w.CreateObject("first");
  ObjRef ref(first);
  Ref<Recorder> compRef;
  compRef = &first.AddComponent<Recorder>(log, "r");
  w.Destroy(first);
  EXPECT_TRUE(ref);  // deferred
  app.Step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(compRef);
  GameObject& second = w.CreateObject("second");
  EXPECT_FALSE(ref);
  // Ids differ even if the new object takes the freed slot, which is what keeps an old handle from
  // pointing at the newcomer.
  EXPECT_NE(ref.id(), second.id());
}

TEST(WorldTest, DelayedDestroyWaitsGameTime) {
  HeadlessApp app(0.1);
  World& w = app.world();
  ObjRef popup(w.CreateObject("popup"));
  w.Destroy(popup.get(), 0.5f);
  // At 0.1 s a frame the 0.5 s delay falls due on the fifth step, so the object must outlive the
  // first four.
  app.Step(4);
  EXPECT_TRUE(popup);
  app.Step(1);
  EXPECT_FALSE(popup);
}

TEST(WorldTest, FindSeesActiveObjectsOnlyAndTransformFindWalksPaths) {
  HeadlessApp app;
  World& w = app.world();
  GameObject& screen = w.CreateObject("GameScreen");
  GameObject& panel = w.CreateObject("Panel", &screen.transform());
  w.CreateObject("Button", &panel.transform());
  EXPECT_EQ(w.Find("Button"), &panel.transform().GetChild(0).gameObject());
  panel.SetActive(false);
  EXPECT_EQ(w.Find("Button"), nullptr);
  EXPECT_NE(w.FindIncludingInactive("Button"), nullptr);
  // The path search starts from a known transform and passes through the inactive panel, unlike
  // World::Find, which has just skipped the button below it.
  EXPECT_NE(screen.transform().Find("Panel/Button"), nullptr);
  EXPECT_EQ(screen.transform().Find("Panel/Nope"), nullptr);
}

TEST(WorldTest, SceneLoadKeepsObjectsMarkedToSurvive) {
  HeadlessApp app;
  World& w = app.world();
  int built = 0;
  w.RegisterScene("home", [&](World& world) {
    ++built;
    world.CreateObject("HomeScreen");
  });
  w.RegisterScene("game", [&](World& world) { world.CreateObject("GameScreen"); });
  w.LoadSceneImmediate("home");
  GameObject& manager = w.CreateObject("DataManager");
  // The mark is what saves the manager: the load removes HomeScreen, which has no such mark.
  w.KeepAcrossLoads(manager);
  ObjRef managerRef(manager);
  w.LoadScene("game");
  EXPECT_NE(w.Find("HomeScreen"), nullptr);  // loads at the end of the frame
  app.Step();
  EXPECT_EQ(w.sceneName(), "game");
  EXPECT_EQ(w.Find("HomeScreen"), nullptr);
  EXPECT_NE(w.Find("GameScreen"), nullptr);
  EXPECT_TRUE(managerRef);
  // The builder of "home" ran for its own load and not again when "game" was loaded.
  EXPECT_EQ(built, 1);
}

TEST(TransformTest, WorldPositionFollowsParentRotationAndScale) {
  HeadlessApp app;
  World& w = app.world();
  GameObject& parent = w.CreateObject("parent");
  parent.transform().localPosition = {10, 0, 0};
  parent.transform().localRotation = 90;
  parent.transform().localScale = {2, 2, 1};
  GameObject& child = w.CreateObject("child", &parent.transform());
  child.transform().localPosition = {1, 0, 0};
  Vec3 p = child.transform().position();
  // The child's (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2), then moved by the
  // parent's position to (10, 2).
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  child.transform().SetPosition({10, -4, 0});
  // SetPosition works backwards: (10, -4) less the parent's position is (0, -4), turned by -90
  // degrees it is (-4, 0), and halved (-2, 0).
  EXPECT_NEAR(child.transform().localPosition.x, -2, 1e-5);
  EXPECT_NEAR(child.transform().localPosition.y, 0, 1e-5);

  // Re-parenting keeps the world position by default.
  child.transform().SetParent(nullptr);
  EXPECT_NEAR(child.transform().localPosition.x, 10, 1e-5);
  EXPECT_NEAR(child.transform().localPosition.y, -4, 1e-5);
  EXPECT_EQ(parent.transform().childCount(), 0);
}

TEST(ResourcesTest, InstantiateBuildsATemplateAndReportsUnknownPaths) {
  HeadlessApp app;
  // The builder returns the root of what it makes; Instantiate hands that back as a pointer, so
  // that an unknown path can give null.
  Resources::RegisterTemplate("Popups/TestPopup", [](World& w, Transform* parent) -> GameObject& {
    GameObject& root = w.CreateObject("TestPopup", parent);
    w.CreateObject("Title", &root.transform());
    return root;
  });
  GameObject* popup = Resources::Instantiate(app.world(), "Popups/TestPopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->transform().childCount(), 1);
  EXPECT_EQ(Resources::Instantiate(app.world(), "Popups/Missing"), nullptr);
}

}  // namespace
}  // namespace bg

namespace bg {
namespace {

TEST(WorldTest, ApplicationPauseAndQuitReachActiveComponentsOnly) {
  struct AppHooks : Component {
    std::vector<std::string>* log = nullptr;
    void OnApplicationPause(bool paused) override { log->push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { log->push_back("quit"); }
  };
  std::vector<std::string> log;
  HeadlessApp app;
  World& w = app.world();
  w.CreateObject("on").AddComponent<AppHooks>().log = &log;
  GameObject& off = w.CreateObject("off");
  off.AddComponent<AppHooks>().log = &log;
  off.SetActive(false);
  w.SendApplicationPause(true);
  w.SendApplicationPause(false);
  w.SendApplicationQuit();
  // Three entries and not six: the component on the deactivated object has a valid log pointer
  // too, but is sent none of the events.
  EXPECT_EQ(log, (std::vector<std::string>{"pause", "resume", "quit"}));
}

TEST(WorldTest, FixedStepsFollowGameTimeWithACatchUpCap) {
  struct Stepper : Component {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
  };
  HeadlessApp app(0.05);
  World& w = app.world();
  Stepper& s = w.CreateObject("s").AddComponent<Stepper>();
  app.Step();  // Start runs before the first fixed step
  app.Step(3);
  // The first step counts as well: four frames of 0.05 s make 0.2 s, hence ten fixed steps.
  EXPECT_EQ(s.steps, 10);  // 0.2 s at 0.02 s a step
  w.time.timeScale = 0;
  app.Step(3);
  EXPECT_EQ(s.steps, 10);
  w.time.timeScale = 1;
  // Raised so that the 5 s frame is not shortened first. At 0.02 s a step it would ask for 250
  // steps, which leaves the step cap as the limit being tested.
  w.time.maximumDeltaTime = 10;
  w.Frame(5.0);  // a long hitch runs at most the cap of steps
  EXPECT_EQ(s.steps, 10 + w.time.maxFixedStepsPerFrame);
}

}  // namespace
}  // namespace bg

namespace bg {
namespace {

struct LateComer : Subsystem {
  explicit LateComer(World&) {}
  int updates = 0;
  void Update(World&) override { ++updates; }
  int Order() const override { return -1; }
};
struct Spawner : Subsystem {
  explicit Spawner(World&) {}
  // The first call creates LateComer while the world is going through its subsystems; later calls
  // find the one that exists.
  void Update(World& w) override { w.GetSubsystem<LateComer>(); }
};

TEST(WorldTest, ASubsystemCreatedDuringAnotherOnesPhaseJoinsSafely) {
  HeadlessApp app;
  World& w = app.world();
  w.GetSubsystem<Spawner>();
  app.Step();  // Spawner creates LateComer from inside the update phase
  LateComer* late = w.FindSubsystem<LateComer>();
  ASSERT_NE(late, nullptr);
  // Whether the newcomer is already updated in the frame that created it is left open, so the test
  // counts from here.
  int before = late->updates;
  app.Step(2);
  EXPECT_EQ(late->updates, before + 2);
}

}  // namespace
}  // namespace bg
