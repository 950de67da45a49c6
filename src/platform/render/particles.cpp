/*
 * Simulates bursts of short-lived particles and draws them as tinted copies of one sprite. Emit
 * gives each particle its random values once; Update then moves and ages them in game time and
 * drops the expired ones. Drawing works out size and colour afresh from age over lifetime, so
 * fading and shrinking store nothing in the particle. The component is registered with
 * RenderSystem only while enabled, and disabling it drops its particles.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/looks_random.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"

namespace bg {

void ParticleSystem::Emit(int count) {
  Random& rnd = LooksRandom::Of(world());
  Vec2 origin = transform().position().xy();
  const ParticleSettings& s = settings;
  for (int i = 0; i < count; ++i) {
    Particle p;
    // spread is the full width, centred on direction: 90 with a spread of 60 gives angles from 60
    // to 120 degrees.
    float ang = (s.direction + rnd.Range(-0.5f, 0.5f) * s.spread) * kDeg2Rad;
    float speed = rnd.Range(s.speedMin, s.speedMax);
    Vec2 dir{std::cos(ang), std::sin(ang)};
    p.position = origin + dir * (s.emitRadius * rnd.Value());
    p.velocity = dir * speed;
    // The floor keeps age / lifetime from dividing by zero when drawing.
    p.lifetime = std::max(0.01f, rnd.Range(s.lifetimeMin, s.lifetimeMax));
    p.size = rnd.Range(s.sizeMin, s.sizeMax);
    p.rotation = rnd.Range(0.f, 360.f);
    p.spin = rnd.Range(s.rotationSpeedMin, s.rotationSpeedMax);
    p.color = Color::Lerp(s.startColor, s.startColorAlt, rnd.Value());
    particles_.push_back(p);
  }
  emitted_ = true;
}

void ParticleSystem::Update() {
  float dt = world().time.deltaTime;
  const ParticleSettings& s = settings;
  // With drag 1 a step of 0.02 s keeps 0.98 of the velocity. Without the floor at 0, a long frame
  // could turn particles back the way they came.
  float keep = std::max(0.f, 1 - s.drag * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + s.gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  // emitted_ keeps a new object alive until its first burst; before that the list is empty too.
  if (destroyWhenDone && emitted_ && particles_.empty()) world().Destroy(gameObject());
}

void ParticleSystem::CollectParts(const RenderContext& ctx, std::vector<RenderPart>& out) {
  if (!ctx.camera) return;
  FrameHasher h;
  SpriteRenderer::HashSprite(h, sprite);
  h.Add(settings.endColor);
  h.Add(settings.endScale);
  // The whole burst is one part. Velocity and spin are left out of the hash because they show only
  // through position and rotation.
  h.Add(static_cast<int>(particles_.size()));
  for (const Particle& p : particles_) {
    h.Add(p.position);
    h.Add(p.age);
    h.Add(p.lifetime);
    h.Add(p.size);
    h.Add(p.rotation);
    h.Add(p.color);
  }
  out.push_back({reinterpret_cast<uintptr_t>(static_cast<Renderable*>(this)), h.value});
}

Affine2D ParticleSystem::ParticleToPixels(const RenderContext& ctx, const Particle& p) const {
  float native = std::max(sprite.worldSize().x, 1e-4f);
  float t = Clamp01(p.age / p.lifetime);
  // A sprite 2 units wide and a particle of size 0.2 give 0.1; halfway through life an endScale of
  // 0.4 makes that 0.07.
  float scale = p.size / native * Lerp(1, settings.endScale, t);
  return ctx.worldToPixels * Affine2D::Translate(p.position.x, p.position.y) *
         Affine2D::Rotate(p.rotation * kDeg2Rad) * Affine2D::Scale(scale, scale) *
         SpriteRenderer::SpriteToLocal(sprite, false, false);
}

IntRect ParticleSystem::PartBounds(const RenderContext& ctx, size_t) {
  IntRect box;
  const float w = static_cast<float>(sprite.rect.width), h = static_cast<float>(sprite.rect.height);
  for (const Particle& p : particles_) box = IntRect::Union(box, MappedBounds(ParticleToPixels(ctx, p), 0, 0, w, h));
  return box;
}

void ParticleSystem::DrawPart(RenderContext& ctx, size_t) {
  if (!ctx.camera || !sprite) return;
  const ParticleSettings& s = settings;
  for (const Particle& p : particles_) {
    float t = Clamp01(p.age / p.lifetime);
    Color end = s.endColor;
    // endColor is a factor reached gradually: an end alpha of 0 leaves half the alpha at mid-life.
    Color c{p.color.r * Lerp(1, end.r, t), p.color.g * Lerp(1, end.g, t), p.color.b * Lerp(1, end.b, t),
            p.color.a * Lerp(1, end.a, t)};
    BlitOptions o;
    o.tint = c;
    o.clip = ctx.clip;
    Blit(ctx.target, *sprite.texture, sprite.rect, ParticleToPixels(ctx, p), o);
  }
}

void ParticleSystem::OnEnable() { world().GetSubsystem<RenderSystem>().Add(this); }
void ParticleSystem::OnDisable() {
  world().GetSubsystem<RenderSystem>().Remove(this);
  particles_.clear();
}

}  // namespace bg
