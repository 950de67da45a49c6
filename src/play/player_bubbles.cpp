/*
 * Runs the player's queue: the bubble on the shooter, the one waiting beside it, and the energy
 * and booster bubbles that can go on top. primaryBubble_ and secondaryBubble_ hold the two dealt
 * bubbles, while currentBubble_ is what the next shot fires and is empty during a flight. A shot
 * moves the secondary up to the primary place and a new secondary follows, in tweens whose
 * completion callbacks change the state. Flags for shooting, dealing, spawning, swapping and the
 * end sequence keep these steps from overlapping, so a new path through here has to check and
 * clear them in the same order.
 */
#include "play/player_bubbles.h"

#include <algorithm>
#include <string>

#include "level/gameplay_constants.h"
#include "level/bubble_factory.h"
#include "level/bubble_pool.h"
#include "level/covers.h"
#include "level/level_info.h"
#include "level/object_pool.h"
#include "platform/core/wiring.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/particles.h"
#include "platform/tween/tweens.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "play/game_logic.h"
#include "play/play_fx.h"
#include "play/shooter.h"
#include "play/play_field.h"

namespace bg {

namespace {

// Seconds for a deal, a swap and the energy bubble's way to the shooter. Both halves of a swap use
// it, so the two bubbles arrive together.
constexpr float PathDuration = 0.2f;
// The orb's fill is counted in whole steps, and the energy bubble can be taken at the seventh.
constexpr int Sevenths = 7;

// A pivot may be a UI element or a plain object: a UI rect is converted from canvas to world, and
// z is dropped in both cases. An unset pivot gives the origin.
Vec3 PivotOf(const ObjRef& pivot) {
  GameObject* o = pivot.get();
  if (!o) return {};
  if (auto* rect = o->GetComponent<RectTransform>()) {
    Vec2 p = CanvasUtils::CanvasToWorldPoint(*rect);
    return {p.x, p.y, 0};
  }
  Vec3 p = o->transform().position();
  return {p.x, p.y, 0};
}

bool IsOrUnder(GameObject* object, GameObject* target) {
  // Climbs from the touched object to its ancestors, so touching a child counts as touching the
  // target. A missing target matches nothing.
  for (GameObject* o = object; o && target; o = o->parent()) {
    if (o == target) return true;
  }
  return false;
}

ColorBubbleType GuideColourOf(Bubble* b) {
  const ColorBubble* c = b ? b->AsColor() : nullptr;
  // White stands for no colour of its own, the same guide that energy and booster bubbles get.
  return c ? c->Type : ColorBubbleType::White;
}

}  // namespace

void PlayerBubbles::Start() {
  Wired(PlayField, "PlayerBubbles.PlayField");
  Wired(GameLogic, "PlayerBubbles.GameLogic");
  Wired(BubbleFactory, "PlayerBubbles.BubbleFactory");
  Wired(Shooter, "PlayerBubbles.Shooter");
  Wired(primaryBubblePivot, "PlayerBubbles.primaryBubblePivot");
  Wired(secondaryBubblePivot, "PlayerBubbles.secondaryBubblePivot");
}

Vec3 PlayerBubbles::PrimaryPivotPosition() const { return PivotOf(primaryBubblePivot); }
Vec3 PlayerBubbles::SecondaryPivotPosition() const { return PivotOf(secondaryBubblePivot); }

void PlayerBubbles::SettleFromPool(GameObject& bubble) {
  // A pooled bubble may come back in the middle of a shake, with its body off centre. Stopping the
  // tweens first keeps them from moving it again after the reset; z is kept because only x and y
  // are shaken.
  Tweens::Kill(bubble);
  if (bubble.transform().childCount() > 0) {
    GameObject& body = bubble.transform().GetChild(0).gameObject();
    Tweens::Kill(body);
    Vec3 p = body.transform().localPosition;
    body.transform().localPosition = {0, 0, p.z};
  }
}

void PlayerBubbles::PutBack(Ref<Bubble>& bubble) {
  if (Bubble* b = bubble.get()) {
    Tweens::Kill(b->gameObject());
    // A bubble that no pool takes back is switched off instead, so it leaves the screen either
    // way. The caller's ref is emptied in both cases.
    if (!ObjectPool::ReturnToPool(b->gameObject())) b->gameObject().SetActive(false);
  }
  bubble = Ref<Bubble>();
}

Bubble* PlayerBubbles::NewColourBubbleAt(Vec3 position) {
  // Null when there is no factory or it has nothing to deal; callers store the result as it is, so
  // an empty place in the queue is a normal state.
  if (!BubbleFactory) return nullptr;
  GameObject* obj = BubbleFactory->CreateRandomColorBubble();
  if (!obj) return nullptr;
  SettleFromPool(*obj);
  obj->transform().SetPosition(position);
  auto* b = obj->GetComponent<Bubble>();
  if (b && GameLogic) b->GameLogic = GameLogic.get();
  return b;
}

void PlayerBubbles::Update() {
  // Only a bubble waiting at rest: one on its way is checked when it arrives.
  const bool primaryAtRest = !primaryShot_ && !swappingBubbles_ && !dealing_ && !isPlayingEndGameSequence_;
  const bool secondaryAtRest = !spawningNextBubbles_ && !swappingBubbles_ && !isPlayingEndGameSequence_;
  if (!primaryAtRest && !secondaryAtRest) return;
  // With no bubble waiting there is nothing to follow, and the grid is not looked at: its
  // bubbles may be going with the field (a scene taken down part by part).
  if (!(primaryAtRest && primaryBubble_) && !(secondaryAtRest && secondaryBubble_)) return;
  const Level* level = GameLogic ? GameLogic->GetLevel() : nullptr;
  if (!level) return;
  bool inGrid[kNumColorBubbleTypes] = {};
  bool any = false;
  for (const auto& row : level->Tiles) {
    for (const Bubble* b : row) {
      const ColorBubble* c = b ? b->AsColor() : nullptr;
      const int i = c ? ToIndex(c->Type) : -1;
      // Marks each colour still present in the grid. If the last red bubble has gone while a red
      // one waits, red stays unmarked and the waiting bubble is stale.
      if (i >= 0 && i < kNumColorBubbleTypes) inGrid[i] = any = true;
    }
  }
  if (!any) return;  // an empty grid has no colours to follow
  auto stale = [&](const Bubble* b) {
    const ColorBubble* c = b ? b->AsColor() : nullptr;
    const int i = c ? ToIndex(c->Type) : -1;
    return i >= 0 && i < kNumColorBubbleTypes && !inGrid[i];
  };
  // This only reports that a waiting colour is out of date; the replacement is made in
  // ChangePrimaryBubble and ChangeSecondaryBubble, which check the state again.
  if ((primaryAtRest && stale(primaryBubble_.get())) || (secondaryAtRest && stale(secondaryBubble_.get()))) {
    GameLogic->UpdateAvailableColors();
  }
}

void PlayerBubbles::CreatePrimaryBubble() {
  // The old bubble goes back before a new one is dealt, so none is left lying at the pivot.
  PutBack(primaryBubble_);
  primaryBubble_ = NewColourBubbleAt(PrimaryPivotPosition());
  primaryShot_ = false;
}

void PlayerBubbles::CreateSecondaryBubble() {
  PutBack(secondaryBubble_);
  secondaryBubble_ = NewColourBubbleAt(SecondaryPivotPosition());
}

void PlayerBubbles::GuideFor(Bubble* bubble) {
  if (Shooter) Shooter->CreateColorDots(GuideColourOf(bubble));
}

void PlayerBubbles::ShowNumBubbles(const std::string& text) {
  // Kept apart from the text objects, so the shown number is known even when there are none.
  // fillShown_ does the same for the orb.
  numBubblesShown_ = text;
  for (const ObjRef* r : {&numBubblesText, &numBubblesTextBorder}) {
    if (GameObject* o = r->get()) {
      if (auto* t = o->GetComponent<Text>()) t->text = text;
    }
  }
}

void PlayerBubbles::SetFill(float value) {
  fillShown_ = value;
  if (GameObject* o = EnergyOrbFill.get()) {
    if (auto* image = o->GetComponent<Image>()) image->fillAmount = value;
  }
}

void PlayerBubbles::TweenFill(float to) {
  // Two fills close together would otherwise both write the level. The new tween starts from the
  // level shown now, so there is no jump.
  fillTween_.Kill();
  fillTween_ = Tweens::Of(world()).To(
      gameObject(), [this] { return fillShown_; }, [this](float v) { SetFill(v); }, to, 0.1f);
}

void PlayerBubbles::StartOrbParticles() {
  // The flag is set even without a particle object, because FillEnergyOrb goes by it.
  orbParticlesPlaying_ = true;
  if (GameObject* o = EnergyOrbParticles.get()) {
    if (auto* ps = o->GetComponent<ParticleSystem>()) ps->Play();
  }
}

void PlayerBubbles::StopEnergyOrbParticles() {
  if (!orbParticlesPlaying_) return;
  orbParticlesPlaying_ = false;
  if (GameObject* o = EnergyOrbParticles.get()) {
    if (auto* ps = o->GetComponent<ParticleSystem>()) ps->Clear();
  }
}

void PlayerBubbles::SetHandState(const char* state) {
  handState_ = state;
  PlayFx::PlayState(handAnimation.get(), state);
}

// ------------------------------------------------------------------------------- level start

void PlayerBubbles::Initialize(const LevelInfo& levelInfo) {
  // Routines of the last attempt stop first, or a delayed deal or end sequence would act on the
  // new level.
  StopAllRoutines();
  IsSpecialBubbleActive = false;
  energySevenths_ = 0;
  // The bubble refs are dropped without PutBack: on a rebuild the field has already reset the
  // pools they came from.
  secondaryBubble_ = Ref<Bubble>();
  currentBubble_ = Ref<Bubble>();
  swappingBubbles_ = false;
  spawningNextBubbles_ = false;
  dealing_ = false;
  isPlayingEndGameSequence_ = false;
  // Only the address is kept and the end sequence reads it later, so the level info has to live
  // until the next Initialize.
  currentLevelInfo_ = &levelInfo;
  primaryBubble_ = Ref<Bubble>();
  primaryShot_ = false;
  // Ends tweens that belong to this object, such as the orb's fill and a swap, before the fill is
  // set to 0; otherwise a running one could overwrite it.
  Tweens::Kill(gameObject());
  SetFill(0);
  StopEnergyOrbParticles();
  NumBubblesLeft = levelInfo.NumBubbles;
  ShowNumBubbles(std::to_string(NumBubblesLeft));
  StartRoutine(InitialRoutine());
}

Routine PlayerBubbles::InitialRoutine() {
  // By the end of the frame the pivots have followed the camera that the new level sized, and the
  // play logic has its level.
  co_await EndOfFrame();
  if (Shooter) Shooter->transform().SetPosition(PrimaryPivotPosition());
  CreatePrimaryBubble();
  CreateSecondaryBubble();
  currentBubble_ = primaryBubble_;
  GuideFor(primaryBubble_.get());
}

// ------------------------------------------------------------------------------- shooting

void PlayerBubbles::ShootBubble(Vec2 shootDir, Vec2 /*hitPoint*/) {
  Bubble* bubble = currentBubble_.get();
  if (!bubble || swappingBubbles_) return;
  // Checked before the lock is taken just below: one shot locks the input, and the next has to
  // wait until the field releases it.
  if (PlayField && PlayField->IsInputLocked) return;

  PlayFx::PlaySound("Shoot");
  if (PlayField) PlayField->LockInput();
  if (Fox) Fox->PlayShootingAnimation();
  LastShotDir = Vec3(shootDir.x, shootDir.y, 0);

  // Launched from its place at the shooter, whatever path brought it there.
  Tweens::Kill(bubble->gameObject());
  bubble->transform().SetPosition(PrimaryPivotPosition());
  // Contacts need one moving body: the shot is the dynamic one (moved by hand, no gravity),
  // the grid bubbles are kinematic.
  if (auto* body = bubble->gameObject().GetComponent<Rigidbody2D>()) {
    body->SetBodyType(RigidbodyType2D::Dynamic);
    body->SetGravityScale(0);
  }
  bubble->Shoot(shootDir);
  LastShotBubble = bubble;
  // Emptied at once, so a second shot, a swap or a booster finds nothing on the shooter until the
  // next bubble arrives.
  currentBubble_ = Ref<Bubble>();
  Fired.Emit(shootDir);

  if (IsSpecialBubbleActive) return;  // energy and booster bubbles cost no shot

  // primaryBubble_ still points to the flying bubble until the deal replaces it, and this flag
  // tells the other methods to leave it alone.
  primaryShot_ = true;
  --NumBubblesLeft;
  if (NumBubblesLeft > 0) {
    ShowNumBubbles(std::to_string(NumBubblesLeft));
    StartRoutine(SpawnNextBubbles(GameplayConstants::NewBubbleSpawningDelay));
  } else {
    // No deal follows the last shot to clear these, so it is done here.
    primaryBubble_ = Ref<Bubble>();
    primaryShot_ = false;
    ShowNumBubbles("0");
  }
}

Routine PlayerBubbles::SpawnNextBubbles(float delay) {
  if (spawningNextBubbles_) co_await NextFrame();
  // Raised before the delay, so swapping is off from the shot until the new secondary is in place.
  spawningNextBubbles_ = true;
  co_await Wait(delay);
  // Read after the delay, when the bubble waiting beside the shooter may have changed.
  Bubble* next = secondaryBubble_.get();
  if (!next) co_return;  // nothing waits beside the shooter
  dealing_ = true;
  Vec3 s = SecondaryPivotPosition();
  Vec3 p = PrimaryPivotPosition();
  Ref<Bubble> nextRef(next);
  Tweens::Of(world())
      .Path(next->gameObject(), {s, s + Vec3(1.5f, 0.5f, 0), p}, PathDuration)
      .SetLink(gameObject())
      .OnComplete([this, nextRef] {
        dealing_ = false;
        Bubble* b = nextRef.get();
        // The bubble may have gone back to its pool during the move; it must not become the
        // primary then.
        if (!b || !b->gameObject().activeInHierarchy()) return;
        primaryBubble_ = b;
        primaryShot_ = false;
        secondaryBubble_ = Ref<Bubble>();  // it is the primary now, not also the next one
        if (IsSpecialBubbleActive) {
          // An energy or booster bubble went on the shooter meanwhile: the new primary waits
          // behind it.
          b->SetColliderEnabled(false);
        } else {
          currentBubble_ = b;
          GuideFor(b);
        }
        b->transform().SetPosition(PrimaryPivotPosition());
        // The count already excludes the shot just fired. From 3 shots, firing leaves 2, one for
        // the shooter and one beside it, so a new secondary comes. Firing again leaves 1 and none
        // comes; spawningNextBubbles_ then stays set until Initialize or OnGameContinued clears
        // it.
        if (NumBubblesLeft >= 2) CreateNextSecondaryBubble();
        ChangePrimaryBubble();  // its colour may have left the grid on the way
      });
}

void PlayerBubbles::CreateNextSecondaryBubble() {
  Vec3 pivot = SecondaryPivotPosition();
  Vec3 start = pivot - Vec3(2, 0, 0);
  Bubble* b = NewColourBubbleAt(start);
  secondaryBubble_ = b;
  if (!b) {
    spawningNextBubbles_ = false;
    return;
  }
  Tweens::Of(world())
      .Path(b->gameObject(), {start, pivot + Vec3(-1, 0.5f, 0), pivot}, PathDuration)
      .SetLink(gameObject())
      .OnComplete([this] {
        // Cleared first, since ChangeSecondaryBubble returns early while it is set.
        spawningNextBubbles_ = false;
        ChangeSecondaryBubble();
      });
}

bool PlayerBubbles::CanSwap() const {
  Bubble* primary = primaryBubble_.get();
  // The last test fails during a flight, when currentBubble_ is empty, and while another bubble
  // sits on the shooter.
  return !swappingBubbles_ && !spawningNextBubbles_ && secondaryBubble_.get() && primary && !primaryShot_ &&
         !IsSpecialBubbleActive && !isPlayingEndGameSequence_ && currentBubble_.get() == primary;
}

void PlayerBubbles::SwapBubbles() {
  if (!CanSwap()) return;
  Bubble* primary = primaryBubble_.get();
  Bubble* secondary = secondaryBubble_.get();
  swappingBubbles_ = true;
  Swapped.Emit();
  Vec3 p = primary->Position();
  Vec3 s = secondary->Position();
  Tweens& tweens = Tweens::Of(world());
  tweens.Path(secondary->gameObject(), {s, s + Vec3(1.5f, 0.5f, 0), p}, PathDuration)
      .SetLink(gameObject());
  // The secondary passes above and the primary below, so they do not cross. The refs are exchanged
  // only on arrival; until then swappingBubbles_ blocks shots, boosters and colour changes that
  // would rely on them.
  tweens.NewSequence(gameObject())
      .Append(tweens.Path(primary->gameObject(), {p, p - Vec3(1.5f, 0.5f, 0), s}, PathDuration))
      .AppendCallback([this] {
        std::swap(primaryBubble_, secondaryBubble_);
        if (IsSpecialBubbleActive) {
          if (Bubble* np = primaryBubble_.get()) np->SetColliderEnabled(false);
        } else {
          currentBubble_ = primaryBubble_;
          GuideFor(primaryBubble_.get());
        }
        swappingBubbles_ = false;
      });
}

bool PlayerBubbles::ProcessInput(GameObject* object) {
  if (!object) return false;
  if (Bubble* s = secondaryBubble_.get(); s && IsOrUnder(object, &s->gameObject())) {
    SwapBubbles();
  } else if (IsOrUnder(object, SwapBubblesIcon.get())) {
    // Raised on each press of the icon, even when CanSwap then refuses; Swapped is raised only
    // when a swap starts.
    SwapPressed.Emit();
    SwapBubbles();
  } else if (IsOrUnder(object, EnergyOrb.get())) {
    CreateEnergyBubble();
  } else {
    return false;
  }
  // True means the touch landed on one of these pieces, not that it had an effect.
  return true;
}

// ------------------------------------------------------------------------------- energy orb

void PlayerBubbles::FillEnergyOrb() {
  energySevenths_ = std::min(energySevenths_ + 1, Sevenths);
  TweenFill(EnergyOrbFillLevel());
  // The seventh step starts the particles and the hand's animation. A further step stays at 7,
  // finds the particles playing and puts the hand back to idle.
  if (energySevenths_ < Sevenths || orbParticlesPlaying_) {
    SetHandState("IdleAnimation");
  } else {
    StartOrbParticles();
    SetHandState("PlayAnimation");
  }
}

bool PlayerBubbles::CanTakeEnergy() const {
  // Only over a bubble that waits at the shooter: during a flight or a swap there is none, and
  // switching off the primary's trigger then would stop the shot in flight from ever landing.
  Bubble* primary = primaryBubble_.get();
  return energySevenths_ >= Sevenths && !IsSpecialBubbleActive && !isPlayingEndGameSequence_ && !swappingBubbles_ &&
         primary && currentBubble_.get() == primary && BubblePool && BubblePool->EnergyBubblePool;
}

void PlayerBubbles::CreateEnergyBubble() {
  if (!CanTakeEnergy()) return;
  Bubble* primary = primaryBubble_.get();
  EnergyTaken.Emit();
  StopEnergyOrbParticles();
  IsSpecialBubbleActive = true;
  energySevenths_ = 0;
  TweenFill(0);
  // The primary stays in its place behind the energy bubble with its collider off, until
  // PrimaryBackOnTheShooter turns it on again.
  primary->SetColliderEnabled(false);
  GameObject* obj = BubblePool->EnergyBubblePool->GetObject();
  SettleFromPool(*obj);
  auto* energy = obj->GetComponent<Bubble>();
  if (energy && GameLogic) energy->GameLogic = GameLogic.get();
  Vec3 from = PivotOf(EnergyOrbFill ? EnergyOrbFill : EnergyOrb);
  obj->transform().SetPosition(from);
  Tweens::Of(world()).Path(*obj, {from, from + Vec3(-1.5f, 0.5f, 0), PrimaryPivotPosition()},
                           PathDuration);
  currentBubble_ = energy;
  if (Shooter) Shooter->CreateColorDots(ColorBubbleType::White);
}

bool PlayerBubbles::CreatePurchasableBoosterBubble(PurchasableBoosterBubbleType type) {
  if (type == PurchasableBoosterBubbleType::SuperAim || ToIndex(type) < 0 ||
      ToIndex(type) >= kNumPurchasableBoosterBubbleTypes) {
    return false;  // super aim lengthens the guide; it puts no bubble on the shooter
  }
  Bubble* primary = primaryBubble_.get();
  // All refusals come before any state changes, so after false the queue is as it was and the
  // caller can keep the booster in stock.
  if (IsSpecialBubbleActive || isPlayingEndGameSequence_ || swappingBubbles_ || !primary ||
      currentBubble_.get() != primary || !BubblePool) {
    return false;
  }
  ObjectPool* pool = BubblePool->GetPurchasableBoosterBubblePool(type);
  if (!pool) return false;
  IsSpecialBubbleActive = true;
  primary->SetColliderEnabled(false);
  GameObject* obj = pool->GetObject();
  SettleFromPool(*obj);
  auto* booster = obj->GetComponent<Bubble>();
  if (booster && GameLogic) booster->GameLogic = GameLogic.get();
  obj->transform().SetPosition(primary->Position());
  currentBubble_ = booster;
  if (Shooter) Shooter->CreateColorDots(ColorBubbleType::White);
  return true;
}

void PlayerBubbles::OnSpecialBubbleShot() {
  PlayFx::PlaySound("Energy");
  PrimaryBackOnTheShooter();
}

void PlayerBubbles::OnSpecialBubbleReturned() { PrimaryBackOnTheShooter(); }

void PlayerBubbles::PrimaryBackOnTheShooter() {
  // Undoes what taking an energy or booster bubble did: flag, current bubble, collider and guide.
  // With no primary left the shooter stays empty and the guide is white.
  IsSpecialBubbleActive = false;
  currentBubble_ = primaryBubble_;
  if (Bubble* p = primaryBubble_.get()) p->SetColliderEnabled(true);
  GuideFor(primaryBubble_.get());
}

// ------------------------------------------------------------------------------- colours

void PlayerBubbles::ChangePrimaryBubble() {
  Bubble* primary = primaryBubble_.get();
  const Level* level = GameLogic ? GameLogic->GetLevel() : nullptr;
  if (!primary || primaryShot_ || swappingBubbles_ || isPlayingEndGameSequence_ || !level ||
      !BubbleFactory) {
    return;
  }
  const ColorBubble* c = primary->AsColor();
  if (!c || BubbleFactory->IsPrimaryBubbleAvailableInLevel(*level, c->Type)) return;
  // Place and role are read before PutBack, because the pool may deal the same object again
  // straight away.
  Vec3 at = primary->Position();
  bool wasCurrent = currentBubble_.get() == primary;
  PutBack(primaryBubble_);
  Bubble* fresh = NewColourBubbleAt(at);
  primaryBubble_ = fresh;
  if (!fresh) return;
  if (IsSpecialBubbleActive || !wasCurrent) {
    fresh->SetColliderEnabled(false);  // waits behind the energy or booster bubble
  } else {
    currentBubble_ = fresh;
    GuideFor(fresh);
  }
}

void PlayerBubbles::ChangeSecondaryBubble() {
  Bubble* secondary = secondaryBubble_.get();
  const Level* level = GameLogic ? GameLogic->GetLevel() : nullptr;
  if (!secondary || spawningNextBubbles_ || swappingBubbles_ || isPlayingEndGameSequence_ ||
      !level || !BubbleFactory) {
    return;
  }
  const ColorBubble* c = secondary->AsColor();
  // The secondary has its own availability test in the factory. It is never the current bubble, so
  // the guide needs no update here.
  if (!c || BubbleFactory->IsSecondaryBubbleAvailableInLevel(*level, c->Type)) return;
  Vec3 at = secondary->Position();
  PutBack(secondaryBubble_);
  secondaryBubble_ = NewColourBubbleAt(at);
}

// ------------------------------------------------------------------------------- end and continue

void PlayerBubbles::OnGameEnded() { StopEnergyOrbParticles(); }

void PlayerBubbles::OnGameContinued(int adNoOfBubble) {
  Continued.Emit(adNoOfBubble);
  // OnGameEnded stopped the particles; the orb's energy carries over, unlike in Initialize.
  if (IsEnergyOrbFull()) StartOrbParticles();
  // The given number replaces the count and is not added to it.
  NumBubblesLeft = adNoOfBubble;
  ShowNumBubbles(std::to_string(NumBubblesLeft));
  swappingBubbles_ = false;
  spawningNextBubbles_ = false;
  dealing_ = false;
  // A primary already fired is in flight or in the grid and no longer belongs to the queue, so it
  // is only forgotten.
  if (!primaryShot_) PutBack(primaryBubble_);
  primaryBubble_ = Ref<Bubble>();
  PutBack(secondaryBubble_);
  StartRoutine(InitialRoutine());
}

void PlayerBubbles::PlayEndOfGameSequence() { StartRoutine(EndOfGameSequence()); }

Routine PlayerBubbles::EndOfGameSequence() {
  // Set before the first wait, so swaps, boosters and colour changes are off for the whole
  // sequence.
  isPlayingEndGameSequence_ = true;
  co_await Wait(GameplayConstants::EndOfGameBubbleSequenceStartingDelay);
  if (BubbleFactory && currentLevelInfo_) BubbleFactory->ResetAvailableShootingBubbles(*currentLevelInfo_);
  while (NumBubblesLeft > 0) {
    Bubble* primary = primaryBubble_.get();
    if (primary && !primaryShot_ && !primary->IsBeingDestroyed && GameLogic) {
      // It is gone after this, and its object may be dealt again: forget it at once.
      primaryBubble_ = Ref<Bubble>();
      if (currentBubble_.get() == primary) currentBubble_ = Ref<Bubble>();
      GameLogic->DestroyBubble(primary, true);
    }
    // Counts down even when no bubble was ready, so the loop is sure to end. With 3 shots left it
    // runs three rounds, deals after the first two, and reports the finish in the third.
    --NumBubblesLeft;
    if (NumBubblesLeft > 0) {
      ShowNumBubbles(std::to_string(NumBubblesLeft));
      StartRoutine(SpawnNextBubbles(GameplayConstants::NewBubbleSpawningDelay));
      co_await Wait(GameplayConstants::EndOfGameBubbleSequenceSpeed);
    } else {
      primaryBubble_ = Ref<Bubble>();
      ShowNumBubbles("0");
      if (GameLogic) GameLogic->OnEndOfGameSequenceFinished();
    }
  }
  // The flag outlasts the finish call by the rest of the frame, so Update does not check the
  // queue's colours in between.
  co_await EndOfFrame();
  isPlayingEndGameSequence_ = false;
}

}  // namespace bg
