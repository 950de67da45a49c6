#pragma once
// The bubbles the player shoots: the one at the shooter (primary) and the next one beside it
// (secondary), the count of shots left, swapping the two, dealing the next bubble after a
// shot, the energy orb that fills as bubbles go and gives an energy bubble, the bought booster
// bubbles, and the end-of-level sequence that pops the shots left for points.
// Touches come from Shooter (aim and release) and InputDetector (taps).

#include <string>

#include "level/bubble.h"
#include "level/bubble_types.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/signal.h"
#include "platform/tween/tween.h"

namespace bg {

class PlayField;
class GameLogic;
class BubblePool;
class BubbleFactory;
class Shooter;
class Fox;
struct LevelInfo;

class PlayerBubbles final : public Component {
 public:
  // --- set by the scene
  Ref<bg::PlayField> PlayField;
  Ref<bg::GameLogic> GameLogic;
  Ref<bg::BubblePool> BubblePool;
  Ref<bg::BubbleFactory> BubbleFactory;
  Ref<bg::Shooter> Shooter;
  ObjRef EnergyOrb;           // tapped for the energy bubble
  ObjRef EnergyOrbFill;       // its fill (an Image, when there is one)
  ObjRef EnergyOrbParticles;  // plays while the orb is full (a ParticleSystem, when there is one)
  ObjRef SwapBubblesIcon;
  Ref<bg::Fox> Fox;
  // Where the two waiting bubbles sit: UI rectangles (their canvas centre) or plain objects.
  ObjRef primaryBubblePivot;
  ObjRef secondaryBubblePivot;
  ObjRef numBubblesText, numBubblesTextBorder;  // Text objects, when there are some
  ObjRef handAnimation;                         // the pointer hint beside the orb

  // A tap on the swap icon was taken (whoever draws the icon plays its press animation).
  Signal<> SwapPressed;
  // The player's inputs as the queue takes them (a replay records these): a bubble left the
  // shooter along this direction, the two waiting bubbles began to swap, the orb gave its
  // energy bubble, a continue gave this many shots.
  Signal<Vec2> Fired;
  Signal<> Swapped;
  Signal<> EnergyTaken;
  Signal<int> Continued;

  // --- state others read
  int NumBubblesLeft = 0;
  bool IsSpecialBubbleActive = false;
  Ref<Bubble> LastShotBubble;
  Vec3 LastShotDir{0, 1, 0};

  bool HasBubblesLeftToShoot() const { return static_cast<bool>(primaryBubble_); }
  bool IsPlayingEndGameSequence() const { return isPlayingEndGameSequence_; }
  Bubble* PrimaryBubble() const { return primaryBubble_.get(); }
  Bubble* SecondaryBubble() const { return secondaryBubble_.get(); }
  Bubble* CurrentBubble() const { return currentBubble_.get(); }
  bool IsSwapping() const { return swappingBubbles_; }
  bool IsSpawning() const { return spawningNextBubbles_; }
  // The orb's fill, 0 to 1, in sevenths.
  float EnergyOrbFillLevel() const { return static_cast<float>(energySevenths_) / 7.f; }
  bool IsEnergyOrbFull() const { return energySevenths_ >= 7; }
  bool AreOrbParticlesPlaying() const { return orbParticlesPlaying_; }
  // The shots-left number as shown.
  const std::string& NumBubblesShown() const { return numBubblesShown_; }
  // The state the hand hint was last sent to ("IdleAnimation" or "PlayAnimation").
  const std::string& HandHintState() const { return handState_; }

  Vec3 PrimaryPivotPosition() const;
  Vec3 SecondaryPivotPosition() const;

  // --- operations
  void Initialize(const LevelInfo& levelInfo);
  void ShootBubble(Vec2 shootDir, Vec2 hitPoint);
  // A tap on the next bubble, the swap icon or the energy orb (true: it was one of them,
  // whether or not its action can happen now).
  bool ProcessInput(GameObject* object);
  // Whether a swap, or the orb's energy bubble, would be taken now.
  bool CanSwap() const;
  bool CanTakeEnergy() const;
  void SwapBubbles();
  void CreateEnergyBubble();
  // False when no booster bubble could be put on the shooter now (nothing waiting there, a
  // swap or the end-of-level sequence running, or a special bubble already on it), so the
  // caller keeps the booster in stock.
  bool CreatePurchasableBoosterBubble(PurchasableBoosterBubbleType type);
  void FillEnergyOrb();
  void OnSpecialBubbleShot();
  // A booster bubble that did nothing went back: the bubble waiting behind it is at the shooter.
  void OnSpecialBubbleReturned();
  void ChangePrimaryBubble();
  void ChangeSecondaryBubble();
  void OnGameEnded();
  void OnGameContinued(int adNoOfBubble);
  void PlayEndOfGameSequence();
  void StopEnergyOrbParticles();

  // A bubble taken from a pool for the player's queue may still carry the tail of a move from
  // its last life (a scroll, a shake of its body); it starts still and centred.
  static void SettleFromPool(GameObject& bubble);

 protected:
  void Start() override;
  // The waiting bubbles follow the grid's colours whenever they change, whatever changed them
  // (a pop, a fall, a void turning, a bomb, a bubble leaving after its animation).
  void Update() override;

 private:
  Routine InitialRoutine();
  Routine SpawnNextBubbles(float delay);
  Routine EndOfGameSequence();
  void CreatePrimaryBubble();
  void CreateSecondaryBubble();
  void CreateNextSecondaryBubble();
  Bubble* NewColourBubbleAt(Vec3 position);
  void ShowNumBubbles(const std::string& text);
  void SetFill(float value);
  void TweenFill(float to);
  void StartOrbParticles();
  void SetHandState(const char* state);
  void GuideFor(Bubble* bubble);
  void PutBack(Ref<Bubble>& bubble);
  void PrimaryBackOnTheShooter();

  const LevelInfo* currentLevelInfo_ = nullptr;
  Ref<Bubble> primaryBubble_, secondaryBubble_, currentBubble_;
  bool primaryShot_ = false;  // the primary left the shooter and no new one is dealt yet
  bool swappingBubbles_ = false;
  bool spawningNextBubbles_ = false;
  bool dealing_ = false;  // the dealing routine is between its wait and its path's end
  int energySevenths_ = 0;
  float fillShown_ = 0;
  TweenRef fillTween_;
  bool orbParticlesPlaying_ = false;
  bool isPlayingEndGameSequence_ = false;
  std::string numBubblesShown_;
  std::string handState_;
};

}  // namespace bg
