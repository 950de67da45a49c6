#pragma once
// The play field's sparks: a burst of coloured sparks and a short flash where a bubble pops, a
// bigger burst with a flash and a ring where a bomb goes off, faint dots behind a flying shot.
//
// One fixed pool, made with the component: no pop allocates, the live sparks have a hard cap
// (a new burst takes the slot of the oldest when every slot is busy), and everything is drawn
// in a few parts (one per live burst, one for the trail). With nothing alive the field draws
// nothing, so a still level stays still.
//
// The sparks are cosmetic and never touch the play's random stream (a level attempt plays the
// same with or without them): they draw from a random source of their own with a fixed seed,
// and move on the world's time.

#include <array>
#include <cstdint>
#include <vector>

#include "level/bubble_types.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "platform/render/renderable.h"
#include "platform/render/texture.h"

namespace bg {

class Bubble;
class FxPool;
class PlayField;
class PlayerBubbles;

class ParticleField final : public Component, public Renderable {
 public:
  static constexpr int MaxBursts = 48;
  static constexpr int MaxSparksPerBurst = 20;
  static constexpr int MaxLiveSparks = MaxBursts * MaxSparksPerBurst;
  static constexpr int MaxTrailDots = 24;
  static constexpr int PopSparks = 10;
  static constexpr int BlastSparks = MaxSparksPerBurst;
  // The longest a burst lives, in seconds (its slowest spark).
  static constexpr float LongestBurst = 0.8f;

  int order = 6;  // over the bubbles (their visuals sit at 3 and 4)

  // A popped bubble: sparks in its colour and a flash.
  void Pop(Vec2 at, Color colour);
  // A bomb: a wide flash, a ring that runs out, many sparks.
  void Blast(Vec2 at, Color colour);
  // A shower of bright sparks with no flash (a praise).
  void Confetti(Vec2 at, Color colour);
  // One faint dot of a flying shot's trail (the oldest dot makes room when all are in use).
  void TrailDot(Vec2 at, Color colour);
  void Clear();

  int LiveBursts() const;
  int LiveSparks() const;
  int LiveTrailDots() const;
  bool Idle() const { return LiveBursts() == 0 && LiveTrailDots() == 0; }

  int sortingOrder() const override { return order; }
  bool visible() const override { return !Idle(); }
  void CollectParts(const RenderContext& ctx, std::vector<RenderPart>& out) override;
  IntRect PartBounds(const RenderContext& ctx, size_t index) override;
  void DrawPart(RenderContext& ctx, size_t index) override;

  // The colour a pop of a colour bubble shows.
  static Color PopColour(ColorBubbleType type);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  enum class Kind : uint8_t { Pop, Blast, Confetti };
  struct Spark {
    Vec2 position, velocity;
    float life = 0, size = 0;
    Color colour;
  };
  struct Burst {
    bool live = false;
    Kind kind = Kind::Pop;
    Vec2 origin;
    Color colour;
    float age = 0;
    uint64_t birth = 0;
    int sparks = 0;
    std::array<Spark, MaxSparksPerBurst> spark;
  };
  struct Dot {
    bool live = false;
    Vec2 position;
    Color colour;
    float age = 0;
  };
  Burst& FreeSlot();
  void Launch(Burst& b, Kind kind, Vec2 at, Color colour, int sparks);
  void DrawSprite(RenderContext& ctx, const Sprite& sprite, Vec2 at, float size, Color tint) const;
  IntRect SpriteBounds(const RenderContext& ctx, Vec2 at, float size) const;

  std::array<Burst, MaxBursts> bursts_;
  std::array<Dot, MaxTrailDots> trail_;
  int nextDot_ = 0;
  uint64_t births_ = 0;
  int liveBursts_ = 0, liveDots_ = 0;
  // Per part of the last CollectParts: the burst it draws (-1: the trail). Sized once.
  std::vector<int> partBurst_;
  Random random_{0x5bd1e995ULL};
};

// On each pooled pop effect: the frame after it is placed, it asks the field for a pop (or a
// blast, which also sends a shake through the bubbles around it). The effect object itself
// goes back to its pool on its own timer, as before.
class PopEffect final : public Component {
 public:
  Ref<ParticleField> field;
  Color colour = Color::White();
  bool blast = false;
  Ref<PlayField> playField;  // blasts shake the grid through it

  // How far (world units) a blast's shake reaches, and its push at the centre.
  static constexpr float ShakeReach = 3.5f;
  static constexpr float ShakeStrength = 0.22f;

 protected:
  void OnEnable() override { pending_ = true; }
  void Update() override;

 private:
  void ShakeAround(Vec2 at);
  bool pending_ = false;
};

// Gives every effect pool of the field a pop (or, for the bombs and the energy shot, a blast) in
// the colour of what went: called once, before the pools are first filled.
void DressPopEffects(FxPool& pools, ParticleField& field, PlayField& playField);

// Leaves faint dots behind the shot while it flies; nothing at all between shots.
class ShotTrail final : public Component {
 public:
  Ref<ParticleField> field;
  Ref<PlayerBubbles> playerBubbles;
  static constexpr float DotSpacing = 0.26f;  // world units between dots

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  Vec2 lastDot_;
  const Bubble* lastShot_ = nullptr;
};

}  // namespace bg
