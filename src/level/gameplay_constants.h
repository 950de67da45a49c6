/*
 * Gathers compile-time tuning values that are read without creating an instance.
 */
#pragma once
// Fixed numbers of the play loop (times in seconds).

namespace bg {

struct GameplayConstants {
  static constexpr int NumBubblesNeededForMatch = 3;
  static constexpr float BubbleHitStrength = 0.12f;
  // Below 1, so neighbours overlap: a bubble 1.0 wide has its next slot 0.9 further on.
  static constexpr float TileWidthMultiplier = 0.9f;   // slot pitch / bubble width
  static constexpr float TileHeightMultiplier = 0.85f; // row pitch / bubble height
  static constexpr float FloatingIslandsRemovalDelay = 0.02f;
  // Despite the name, Falling::Fall uses the X and Y ranges as a starting velocity, not as a
  // force.
  static constexpr float FallingMinXForce = 1.0f;
  static constexpr float FallingMaxXForce = 1.5f;
  static constexpr float FallingMinYForce = 2.0f;
  static constexpr float FallingMaxYForce = 2.5f;
  // Scales world gravity in each fixed step of a fall.
  static constexpr float FallingGravityMultiplier = 4.0f;
  // Delay plus duration is 0.9 s, so the fade ends before Falling::ReturnDelay of 2 s is up.
  static constexpr float FallingFadeOutDelay = 0.4f;
  static constexpr float FallingFadeOutDuration = 0.5f;
  static constexpr float NewBubbleSpawningDelay = 0.15f;
  static constexpr float VoidChainSpeed = 1.0f;
  static constexpr float VoidChainFinishDelay = 0.5f;
  static constexpr float BubbleBlinkRate = 5.0f;
  static constexpr float LevelScrollSpeed = 0.1f;
  static constexpr float TopPivotHeight = 0.83f;
  static constexpr float BottomPivotHeight = 0.5f;  // kept beside the scroll numbers; unused
  static constexpr float WinPopupDelay = 0.5f;
  static constexpr float LosePopupDelay = 0.5f;
  static constexpr float OutOfBubblesPopupDelay = 0.5f;
  static constexpr float EndOfGameBubbleSequenceStartingDelay = 1.0f;
  static constexpr float EndOfGameBubbleSequenceSpeed = 0.25f;
};

}  // namespace bg
