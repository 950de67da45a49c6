/*
 * Checks how clips, curves and the animator's state machine turn elapsed time into poses, and when
 * a world next needs to draw. The animator tests build clips in code, add them to a controller as
 * named states, then call Step with time deltas and look at the state, scale or sprite that
 * results. Steps add up, so an expectation depends on the calls before it. The last test lets
 * World::Frame drive the animator and checks the wake time left in the world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/world.h"
#include "platform/render/animation.h"
#include "platform/render/sprite_renderer.h"

namespace bg {
namespace {

// The scale runs in a straight line from 1 at time 0 to `to` at `length`, so expected values are
// easy to work out: with `to` 2 and `length` 0.5, 0.25 s gives 1.5.
std::shared_ptr<AnimationClip> ScaleClip(std::string name, float to, float length, bool loop) {
  auto c = std::make_shared<AnimationClip>();
  c->name = std::move(name);
  c->length = length;
  c->loop = loop;
  c->tracks.push_back({"", AnimatedProperty::Scale, AnimationCurve::Linear(0, 1, length, to), {}});
  return c;
}

class AnimatorTest : public ::testing::Test {
 protected:
  // `animator` is bound through `world`, so `world` has to stay declared above it: members are
  // built in declaration order. No default state is named here; the first test expects Idle, the
  // first state added, after Step(0).
  AnimatorTest() : animator(world.CreateObject("Button").AddComponent<Animator>()) {
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->AddState("Idle", ScaleClip("Idle", 1, 1, true));
    ctrl->AddState("Pressed", ScaleClip("Pressed", 2, 0.5f, false), "Idle");
    ctrl->AddState("Hidden", ScaleClip("Hidden", 0, 0.25f, false));
    ctrl->AddTransition("", "Press", "Pressed");
    ctrl->AddTransition("Idle", "Hide", "Hidden");
    animator.controller = ctrl;
  }
  World world;
  Animator& animator;
};

TEST_F(AnimatorTest, TriggersMoveBetweenStatesAndClipsPlay) {
  animator.Step(0);
  EXPECT_EQ(animator.currentState(), "Idle");
  std::vector<std::string> entered;
  // Added after Step(0) has entered Idle, so that first entry is not in the list compared at the
  // end.
  animator.onStateEntered.AddListener([&](const std::string& s) { entered.push_back(s); });
  animator.SetTrigger("Press");
  animator.Step(0.25f);
  EXPECT_EQ(animator.currentState(), "Pressed");
  EXPECT_FALSE(animator.IsTriggerSet("Press")) << "a transition uses its trigger up";
  // The step that took the trigger left Pressed at its start, so only this 0.25 s counts: half of
  // the 0.5 s clip, halfway from 1 to 2.
  animator.Step(0.25f);
  EXPECT_NEAR(animator.transform().localScale.x, 1.5f, 1e-4f);
  // 0.25 + 0.3 = 0.55 s runs past the 0.5 s end, and Pressed was added with Idle as its next
  // state.
  animator.Step(0.3f);
  EXPECT_EQ(animator.currentState(), "Idle") << "a clip that ends goes on to its next state";
  EXPECT_EQ(entered, (std::vector<std::string>{"Pressed", "Idle"}));
}

TEST_F(AnimatorTest, TriggersWaitForAStateThatUsesThem) {
  animator.Play("Pressed");
  animator.SetTrigger("Hide");  // only Idle goes to Hidden
  animator.Step(0.1f);
  EXPECT_EQ(animator.currentState(), "Pressed");
  EXPECT_TRUE(animator.IsTriggerSet("Hide"));
  animator.Step(0.5f);  // back to Idle, where the trigger is taken
  animator.Step(0.01f);
  EXPECT_EQ(animator.currentState(), "Hidden");
  // An unknown name is reported by the return value and leaves the current state as it was.
  EXPECT_FALSE(animator.Play("NoSuchState"));
  EXPECT_EQ(animator.currentState(), "Hidden");
}

TEST(AnimationCurveTest, InterpolatesAndHoldsOutside) {
  AnimationCurve c({{0, 0, 0, 0}, {1, 10, 0, 0}});
  EXPECT_EQ(c.Evaluate(-1), 0);
  EXPECT_NEAR(c.Evaluate(0.5f), 5, 1e-4f);
  // A straight line would give 2.5 here; zero slopes at both keys start slower, yet still cross 5
  // at the middle.
  EXPECT_LT(c.Evaluate(0.25f), 2.5f) << "flat tangents ease in";
  EXPECT_EQ(c.Evaluate(2), 10);
  EXPECT_EQ(AnimationCurve().Evaluate(1), 0);
}

TEST(AnimationClipTest, FrameSequencesSwapSprites) {
  World world;
  auto& sr = world.CreateObject("Sparkle").AddComponent<SpriteRenderer>();
  std::vector<Sprite> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(Sprite::FromTexture(std::make_shared<Texture>(i + 1, 1)));
  auto ctrl = std::make_shared<AnimatorController>();
  // Three frames at 10 a second show for 0.1 s each, so 0.15 s falls in the second one.
  ctrl->AddState("Play", AnimationClip::Frames("Play", frames, 10, true));
  auto& anim = sr.gameObject().AddComponent<Animator>();
  anim.controller = ctrl;
  anim.Step(0);
  EXPECT_EQ(sr.sprite.texture, frames[0].texture);
  anim.Step(0.15f);
  EXPECT_EQ(sr.sprite.texture, frames[1].texture);
  anim.Step(0.2f);  // 0.35 s into a 0.3 s loop
  EXPECT_EQ(sr.sprite.texture, frames[0].texture);
}

TEST(AnimationClipTest, ASampledLoopHoldsEachPoseUntilTheNext) {
  World world;
  auto& anim = world.CreateObject("Fox").AddComponent<Animator>();
  auto clip = ScaleClip("Breathe", 2, 1, true);
  clip->sampleRate = 4;  // poses at 0, 0.25, 0.5 and 0.75 s
  auto ctrl = std::make_shared<AnimatorController>();
  ctrl->AddState("Breathe", clip);
  ctrl->defaultState = "Breathe";
  anim.controller = ctrl;
  struct Case { float step, scale; };
  // Steps are deltas: the times reached are 0, 0.1, 0.2, 0.3, 0.5, 0.8 and 1.1 s. 0.3 is held at
  // the 0.25 s pose, scale 1.25; 1.1 wraps to 0.1 and shows the first pose again.
  const Case cases[] = {{0, 1}, {0.1f, 1}, {0.1f, 1}, {0.1f, 1.25f}, {0.2f, 1.5f}, {0.3f, 1.75f}, {0.3f, 1}};
  float t = 0;
  for (const Case& c : cases) {
    anim.Step(c.step);
    t += c.step;
    EXPECT_NEAR(anim.transform().localScale.x, c.scale, 1e-4f) << "at " << t << " s";
  }
}

// A breath and a rest: the loop asks to be drawn again only when a pose looks different, so a
// still screen sleeps through the rest; and code-drawn loops rest the same way.
TEST(AnimationClipTest, ALoopThatRestsIsPosedAgainOnlyWhenItMovesOn) {
  AnimationClip breath;
  breath.length = 3;
  breath.loop = true;
  breath.sampleRate = 4;
  // Rises from 1 to 1.5 in the first second and holds there until the 3 s loop wraps; that hold is
  // the rest.
  breath.tracks.push_back({"", AnimatedProperty::ScaleY, AnimationCurve({{0, 1, 0, 0}, {1, 1.5f, 0, 0}}), {}});
  struct Case { float pose, next; };
  // From 1 s on the held value stays the same, so the next different pose is the wrap at 3 s,
  // where the scale drops back to 1.
  const Case cases[] = {{0, 0.25f}, {0.75f, 1}, {1, 3}, {2.5f, 3}};
  for (const Case& c : cases) EXPECT_NEAR(breath.NextDifferentPose(c.pose), c.next, 1e-4f) << "pose at " << c.pose;
  AnimationClip still = breath;
  still.tracks[0].curve = AnimationCurve::Constant(0, 3, 1);
  // With a constant curve no later pose differs, so there is no time to wake for.
  EXPECT_TRUE(std::isinf(still.NextDifferentPose(0)));

  // The animator in a world: asleep through the rest, woken for the next breath.
  World world;
  auto& fox = world.CreateObject("Fox").AddComponent<Animator>();
  auto controller = std::make_shared<AnimatorController>();
  controller->AddState("Idle", std::make_shared<AnimationClip>(breath));
  controller->defaultState = "Idle";
  fox.controller = controller;
  world.Frame(0.1);
  // The next pose is due at 0.25 s and 0.1 s has passed.
  EXPECT_NEAR(world.nextWake() - world.time.unscaledTime, 0.15, 1e-4);
  world.Frame(1.1, 1.1);  // 1.2 s: resting
  EXPECT_NEAR(fox.transform().localScale.y, 1.5f, 1e-4f);
  EXPECT_NEAR(world.nextWake() - world.time.unscaledTime, 1.8, 1e-3);

  // travelled: the same beat for motion that carries on, held at the move's last pose.
  struct Loop { double now, shown, wake, travelled; };
  // A 1 s move at 4 poses a second and a 2 s rest make a 3 s cycle. At 4.2 s the second cycle is
  // 1.2 s in and resting: shown is 0, the wake is the next cycle at 6 s, and travelled is one
  // whole move plus the second's last pose, 1 + 0.75.
  const Loop loops[] = {{0.1, 0, 0.25, 0},   {0.6, 0.5, 0.75, 0.5}, {1.3, 0, 3, 0.75},
                        {2.99, 0, 3, 0.75}, {3.1, 0, 3.25, 1},     {4.2, 0, 6, 1.75}};
  for (const Loop& l : loops) {
    World w;
    w.time.unscaledTime = l.now;
    EXPECT_NEAR(PosedLoopTime(w, 0, 4, 1, 2), l.shown, 1e-9) << "at " << l.now;
    EXPECT_NEAR(w.nextWake(), l.wake, 1e-9) << "at " << l.now;
    // A world of its own, because the wake time checked below must come from this call and not
    // from the one above.
    World t;
    t.time.unscaledTime = l.now;
    EXPECT_NEAR(PosedTravelTime(t, 0, 4, 1, 2), l.travelled, 1e-9) << "at " << l.now;
    EXPECT_NEAR(t.nextWake(), l.wake, 1e-9) << "at " << l.now;
  }
  World early;  // a loop that starts later holds its first pose and sleeps until then
  early.time.unscaledTime = 1.3;
  EXPECT_EQ(PosedLoopTime(early, 3, 4, 1, 2), 0);
  EXPECT_NEAR(early.nextWake(), 3, 1e-9);
}

}  // namespace
}  // namespace bg
