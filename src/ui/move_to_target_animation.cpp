/*
 * Streams small UI objects from one place to another. FlyCoins and FlyBoosters go through
 * FlyRewards, which puts a host on the target's canvas, gives it a profile and a picture template,
 * and starts a run; Run copies the settings as it begins, so they come before StartAnimation. Run
 * is a coroutine that makes each object when it is due and hands it a Flight; from then on the
 * object's own Update moves it, reports the arrival and destroys it. Positions are in the host's
 * units, as FlightPoint returns them. Overlapping runs share one host, counted in runs_.
 */
#include "ui/move_to_target_animation.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

// Frame times are summed in doubles; a launch due at 0.3 s belongs to the frame that starts then.
constexpr double kTimeSlack = 1e-6;

// The clamp holds the scale between its two ends even where the curve overshoots: at a curve value
// of 1.15 the result is b, while the position goes 15% past the target.
Vec3 LerpScale(Vec3 a, Vec3 b, float t) { return Vec3::Lerp(a, b, std::clamp(t, 0.f, 1.f)); }

}  // namespace

// Goes by way of screen coordinates, which both canvases have in common. The last step moves the
// origin to the centre of the box: with x = 0 and width = 720, a local x of 500 becomes 140, which
// fits the centre anchor of the flying objects.
Vec2 FlightPoint(GameObject& object, RectTransform& space) {
  Vec2 screen;
  if (auto* rect = object.GetComponent<RectTransform>()) {
    Vec2 corners[4];
    rect->GetScreenCorners(corners);
    screen = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
  } else {
    screen = object.transform().position().xy();  // an overlay's world is the screen
  }
  const Rect box = space.rect();
  return space.ScreenToLocalPoint(screen) - Vec2{box.x + box.width / 2, box.y + box.height / 2};
}

// --- one flying object

void AnimatedCoin::Place(Vec2 point) { RectTransform::Of(gameObject()).anchoredPosition = point; }

void AnimatedCoin::PlayBlast() {
  ++blasts_;
  Transform* parent = transform().parent();
  if (!parent || blastCount <= 0) return;
  ui::Burst(world(), parent, RectTransform::Of(gameObject()).anchoredPosition, blastSprite ? blastSprite : UiArt::Sparkle(),
            blastCount, 60, 16);
}

void AnimatedCoin::Fly(Flight flight) {
  flight_ = std::move(flight);
  // Here speed is the flight's length in seconds, so a larger value flies slower; the floor of
  // 0.001 keeps the division in Update from a zero.
  flight_.speed = std::max(flight_.speed, 1e-3f);
  flying_ = true;
  arrived_ = false;
  scaling_ = flight_.isScalingAnimation;
  progress_ = 0;
  launchTime_ = world().time.time;
  Place(flight_.start);
  if (scaling_) transform().localScale = flight_.initialScale;
}

void AnimatedCoin::Update() {
  if (!flying_) return;
  // Arrival waits for the frame after progress_ reached 1, so the end position is set and shown
  // first. onArrived runs before Destroy, while the object still exists.
  if (progress_ >= 1) {
    // The first frame that begins with the flight done.
    flying_ = false;
    arrived_ = true;
    PlayBlast();
    if (onArrived) onArrived(*this);
    world().Destroy(gameObject(), flight_.firstVariant ? kFirstVariantLinger : kSecondVariantLinger);
    return;
  }
  // Progress from the game time since launch (never a sum of frame times).
  progress_ = static_cast<float>((world().time.time - launchTime_) / flight_.speed);
  if (GameObject* target = flight_.target.get()) {
    if (auto* space = transform().parent() ? transform().parent()->gameObject().GetComponent<RectTransform>() : nullptr) {
      flight_.targetPoint = FlightPoint(*target, *space);
    }
  }
  const float a = flight_.xMoveCurve.Evaluate(progress_);
  const float b = flight_.yMoveCurve.Evaluate(progress_);
  // Swapping the curves between the axes mirrors the arc. With d = (100, 200), a = 1.1 and b = 0.9
  // the first variant stands at (110, 180) from the start, the second at (90, 220).
  const float fx = flight_.firstVariant ? a : b;
  const float fy = flight_.firstVariant ? b : a;
  const Vec2 d = flight_.targetPoint - flight_.start;
  // Unclamped: a curve past 1 carries the object beyond its target.
  Place({flight_.start.x + d.x * fx, flight_.start.y + d.y * fy});
  if (scaling_) {
    transform().localScale = LerpScale(flight_.initialScale, flight_.endScale, a);
    if (progress_ >= 1) scaling_ = false;
  }
}

// --- the run

void MoveToTargetAnimation::ApplyProfile(const FlightProfile& p) {
  xMoveCurve = p.xMoveCurve;
  yMoveCurve = p.yMoveCurve;
  speed = p.speed;
  intervalBetweenCoin = p.intervalBetweenCoin;
  flipDirection = p.flipDirection;
  wantToInScale = p.wantToInScale;
  pauseDelay = p.pauseDelay;
  isScalingAnimation = p.isScalingAnimation;
  initialScale = p.initialScale;
  endScale = p.endScale;
}

void MoveToTargetAnimation::StartAnimation(int spawnNumberOfObject) {
  GameObject* init = initialPosRef.get();
  GameObject* end = endPosRef.get();
  if (!init || !end) {
    Log::Error("a reward flight with no start or target: nothing flies");
    return;
  }
  StartAnimation(*init, *end, spawnNumberOfObject);
}

void MoveToTargetAnimation::StartAnimation(GameObject& end, int spawnNumberOfObject) {
  GameObject* init = initialPosRef.get();
  if (!init) {
    Log::Error("a reward flight with no start: nothing flies");
    return;
  }
  StartAnimation(*init, end, spawnNumberOfObject);
}

// The count is limited to 0 to 40, so 55 launches 40. A count of 0 still starts Run, which lets a
// host with destroyWhenDone clear itself away. Run gets its own refs, so a later call that
// overwrites initialPos and endPos does not redirect it.
void MoveToTargetAnimation::StartAnimation(GameObject& init, GameObject& end, int spawnNumberOfObject) {
  spawnHowManyObjects = std::clamp(spawnNumberOfObject, 0, kMaxObjects);
  initialPos = init;
  endPos = end;
  StartRoutine(Run(initialPos, endPos, spawnHowManyObjects));
}

AnimatedCoin* MoveToTargetAnimation::MakeCoin() {
  GameObject* object = nullptr;
  if (coinObject) {
    object = &coinObject(world(), &transform());
  } else {
    GameObject& o = ui::Node(world(), "Coin", &transform(), {0.5f, 0.5f}, coinSize);
    ui::AddImage(o, UiArt::Coin()).raycastTarget = false;
    object = &o;
  }
  auto* coin = object->GetComponent<AnimatedCoin>();
  return coin ? coin : &object->AddComponent<AnimatedCoin>();
}

Routine MoveToTargetAnimation::Run(ObjRef init, ObjRef end, int count) {
  ++runs_;
  RectTransform& space = RectTransform::Of(gameObject());
  // Each run keeps the settings it started with; a later run may change them.
  const AnimationCurve xCurve = xMoveCurve, yCurve = yMoveCurve;
  const float flightSeconds = speed, interval = std::max(0.f, intervalBetweenCoin), pause = pauseDelay;
  const bool flip = flipDirection, pauses = wantToInScale && pauseDelay > 0, scales = isScalingAnimation;
  const Vec3 scaleFrom = initialScale, scaleTo = endScale;
  Vec2 startPoint = init ? FlightPoint(*init.get(), space) : Vec2{};
  Vec2 endPoint = end ? FlightPoint(*end.get(), space) : startPoint;

  double due = world().time.time;  // launches are due at fixed times: no lateness piles up
  for (int i = 0; i < count; ++i) {
    // With an interval of 0.1 s, a frame that comes 0.25 s after the first launch lets two more
    // objects go at once, as their due times 0.1 and 0.2 have passed.
    if (world().time.time + kTimeSlack < due) {
      co_await WaitUntil([this, due] { return world().time.time + kTimeSlack >= due; });
    }
    if (GameObject* o = init.get()) startPoint = FlightPoint(*o, space);
    AnimatedCoin* coin = MakeCoin();
    ObjRef coinRef(coin->gameObject());
    const bool first = flip && i % 2 == 0;
    RectTransform::Of(coin->gameObject()).anchoredPosition = startPoint;
    if (pauses) {
      // A pause before the launch, the object growing into its flight scale.
      const Vec3 from = first ? Vec3{1, 1, 1} : Vec3{0, 0, 0};
      // The curve is read at the object's index and the scale is held for the whole pause: with a
      // curve from 0 at 0 to 1 at 1, object 0 holds `from` and object 1 scaleFrom.
      const Vec3 held = LerpScale(from, scaleFrom, xCurve.Evaluate(static_cast<float>(i)));
      coin->transform().localScale = held;
      const double pauseStart = world().time.time;
      while (true) {
        co_await NextFrame();
        // coin is a bare pointer, so after every wait coinRef has to say whether the object still
        // exists.
        if (!coinRef) break;
        coin->transform().localScale = held;
        if ((world().time.time - pauseStart) / pause >= 1 - kTimeSlack) break;
      }
      if (!coinRef) continue;
      // The schedule restarts here, so a pause of 0.2 s and an interval of 0.1 s put launches 0.3
      // s apart.
      due = world().time.time;
      if (GameObject* o = init.get()) startPoint = FlightPoint(*o, space);
    }
    if (GameObject* o = end.get()) endPoint = FlightPoint(*o, space);
    AnimatedCoin::Flight flight;
    flight.start = startPoint;
    flight.target = end;
    flight.targetPoint = endPoint;
    flight.firstVariant = first;
    flight.xMoveCurve = xCurve;
    flight.yMoveCurve = yCurve;
    flight.speed = flightSeconds;
    flight.isScalingAnimation = scales;
    flight.initialScale = scaleFrom;
    flight.endScale = scaleTo;
    coin->onArrived = [this](AnimatedCoin& c) { CoinArrived.Emit(c); };
    coin->Fly(std::move(flight));
    coin->PlayBlast();
    CoinLaunched.Emit(*coin, i);
    due += interval;
  }
  co_await NextFrame();
  --runs_;
  // Only the last run to end gets past this test; if another starts during the wait, that run does
  // the check at its own end.
  if (destroyWhenDone && runs_ == 0) {
    co_await WaitUntil([this] { return transform().childCount() == 0 || runs_ > 0; });
    if (runs_ == 0) world().Destroy(gameObject());
  }
}

// --- the helper

TemplateBuilder FlyingPicture(const Sprite& sprite, Vec2 size, bool glow) {
  // Everything is captured by value, as the template is called later, once for each object.
  return [sprite, size, glow](World& w, Transform* parent) -> GameObject& {
    GameObject& o = ui::Node(w, "Reward", parent, {0.5f, 0.5f}, size);
    if (glow) {
      GameObject& g = ui::Node(w, "Glow", &o.transform(), {0.5f, 0.5f}, size * 2.2f);
      ui::AddImage(g, UiArt::Glow(), Color{1, 0.95f, 0.6f, 0.8f}).raycastTarget = false;
    }
    GameObject& picture = ui::Node(w, "Picture", &o.transform(), {0.5f, 0.5f}, size);
    ui::AddImage(picture, sprite).raycastTarget = false;
    return o;
  };
}

MoveToTargetAnimation* FlyRewards(GameObject& from, GameObject& to, int count, std::string_view profile,
                                  const Sprite& sprite, Vec2 size) {
  World& world = to.world();
  auto* toRect = to.GetComponent<RectTransform>();
  Canvas* canvas = toRect ? toRect->canvas() : nullptr;
  if (!canvas) {
    Log::Error("a reward flight to \"" + to.name() + "\", which is on no canvas: nothing flies");
    return nullptr;
  }
  GameObject& host = ui::Fill(world, "RewardFlight", &canvas->transform());
  host.transform().SetAsLastSibling();
  auto& animation = host.AddComponent<MoveToTargetAnimation>();
  animation.ApplyProfile(FlightProfileNamed(profile));
  animation.destroyWhenDone = true;
  animation.coinSize = size;
  animation.coinObject = FlyingPicture(sprite, size);
  animation.StartAnimation(from, to, count);
  return &animation;
}

MoveToTargetAnimation* FlyCoins(GameObject& from, GameObject& to, int count) {
  return FlyRewards(from, to, count, "coins", UiArt::Coin());
}

MoveToTargetAnimation* FlyBoosters(GameObject& from, GameObject& to, PurchasableBoosterBubbleType type, int count) {
  return FlyRewards(from, to, count, "boosters", UiArt::Booster(type), {56, 56});
}

}  // namespace bg
