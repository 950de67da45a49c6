#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"

namespace bg {

void ParticleSystem::Emit(int count) {
  Random& rnd = world().random;
  Vec2 origin = transform().position().xy();
  const ParticleSettings& s = settings;
  for (int i = 0; i < count; ++i) {
    Particle p;
    float ang = (s.direction + rnd.Range(-0.5f, 0.5f) * s.spread) * kDeg2Rad;
    float speed = rnd.Range(s.speedMin, s.speedMax);
    Vec2 dir{std::cos(ang), std::sin(ang)};
    p.position = origin + dir * (s.emitRadius * rnd.Value());
    p.velocity = dir * speed;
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
  float keep = std::max(0.f, 1 - s.drag * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + s.gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (destroyWhenDone && emitted_ && particles_.empty()) world().Destroy(gameObject());
}

void ParticleSystem::HashState(FrameHasher& h) const {
  h.Add(sprite.texture.get());
  h.Add(order);
  h.Add(static_cast<int>(particles_.size()));
  for (const Particle& p : particles_) {
    h.Add(p.position);
    h.Add(p.age);
  }
}

void ParticleSystem::Draw(RenderContext& ctx) {
  if (!ctx.camera || !sprite) return;
  const ParticleSettings& s = settings;
  Affine2D spriteToLocal = SpriteRenderer::SpriteToLocal(sprite, false, false);
  float native = std::max(sprite.worldSize().x, 1e-4f);
  for (const Particle& p : particles_) {
    float t = Clamp01(p.age / p.lifetime);
    float scale = p.size / native * Lerp(1, s.endScale, t);
    Color end = s.endColor;
    Color c{p.color.r * Lerp(1, end.r, t), p.color.g * Lerp(1, end.g, t), p.color.b * Lerp(1, end.b, t),
            p.color.a * Lerp(1, end.a, t)};
    Affine2D m = ctx.worldToPixels * Affine2D::Translate(p.position.x, p.position.y) *
                 Affine2D::Rotate(p.rotation * kDeg2Rad) * Affine2D::Scale(scale, scale) * spriteToLocal;
    BlitOptions o;
    o.tint = c;
    Blit(ctx.target, *sprite.texture, sprite.rect, m, o);
  }
}

void ParticleSystem::OnEnable() { world().GetSubsystem<RenderSystem>().Add(this); }
void ParticleSystem::OnDisable() {
  world().GetSubsystem<RenderSystem>().Remove(this);
  particles_.clear();
}

}  // namespace bg
