#pragma once
// Particle bursts (pops, sparkles, confetti): each particle flies, falls, fades and shrinks
// over its life. Simulated in game time, drawn like sprites in sorting order.

#include <vector>

#include "platform/core/component.h"
#include "platform/render/renderable.h"
#include "platform/render/texture.h"

namespace bg {

struct ParticleSettings {
  float lifetimeMin = 0.4f, lifetimeMax = 0.8f;
  float speedMin = 1, speedMax = 3;        // world units per second
  float sizeMin = 0.1f, sizeMax = 0.2f;    // world units across
  float direction = 90, spread = 360;      // degrees; the burst's centre and width
  Vec2 gravity{0, -6};
  float drag = 1;                          // velocity lost per second, as a fraction
  float emitRadius = 0;
  float rotationSpeedMin = 0, rotationSpeedMax = 0;  // degrees per second
  Color startColor = Color::White();
  Color startColorAlt = Color::White();    // each particle picks between the two
  Color endColor{1, 1, 1, 0};              // multiplies at the end of life
  float endScale = 0.4f;
  int burstCount = 16;
};

class ParticleSystem : public Component, public Renderable {
 public:
  Sprite sprite;
  int order = 10;
  ParticleSettings settings;
  bool destroyWhenDone = false;  // the object goes when its last particle dies

  void Emit(int count);
  void Play() { Emit(settings.burstCount); }
  void Clear() { particles_.clear(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  int sortingOrder() const override { return order; }
  bool visible() const override { return !particles_.empty() && sprite; }
  void CollectParts(const RenderContext& ctx, std::vector<RenderPart>& out) override;
  IntRect PartBounds(const RenderContext& ctx, size_t index) override;
  void DrawPart(RenderContext& ctx, size_t index) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct Particle {
    Vec2 position, velocity;
    float age = 0, lifetime = 1, size = 0.1f, rotation = 0, spin = 0;
    Color color;
  };
  // Particle pixels to target pixels.
  Affine2D ParticleToPixels(const RenderContext& ctx, const Particle& p) const;
  std::vector<Particle> particles_;
  bool emitted_ = false;
};

}  // namespace bg
