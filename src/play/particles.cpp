/*
 * Simulates and draws short-lived sparks, flashes, rings and trail dots out of fixed arrays. The
 * pooled effects dressed here ask for a burst on their first Update after being enabled, and the
 * shot trail adds dots in LateUpdate; Update then ages them all and frees what has run out. For
 * drawing, CollectParts has to run before PartBounds and DrawPart, since it fills the list that
 * tells them which burst a part index means. The live counters mirror the live flags and decide
 * whether the field updates or shows at all, so whoever changes a flag must adjust its counter
 * too.
 */
#include "play/particles.h"

#include <algorithm>
#include <cmath>

#include "level/bubble.h"
#include "level/bubble_pool.h"
#include "level/bubble_templates.h"
#include "level/level.h"
#include "level/object_pool.h"
#include "platform/core/game_object.h"
#include "platform/core/wiring.h"
#include "platform/core/world.h"
#include "platform/render/art.h"
#include "platform/render/raster.h"
#include "platform/render/render_system.h"
#include "play/play_field.h"
#include "play/player_bubbles.h"

namespace bg {

namespace {

// How each piece looks over its life (seconds, world units).
constexpr float PopFlashLife = 0.2f, PopFlashFrom = 1.05f, PopFlashTo = 1.7f;
// PartBounds takes the To size for the whole life of a flash, so To has to stay the larger of the
// two.
constexpr float BlastFlashLife = 0.28f, BlastFlashFrom = 2.f, BlastFlashTo = 4.2f;
// The ring outlasts the blast's flash (0.42 against 0.28), which is why Update holds a blast's
// slot for the longer of the two.
constexpr float RingLife = 0.42f, RingFrom = 0.8f, RingTo = 5.2f;
constexpr float SparkEndScale = 0.25f;
constexpr float SparkDrag = 2.6f;  // velocity lost per second, as a fraction
// World y points up, so this pulls down. Against the drag, a long fall would level off near 7 /
// 2.6, about 2.7 units per second.
constexpr Vec2 SparkGravity{0, -7.f};
constexpr float DotLife = 0.3f, DotFrom = 0.55f, DotTo = 0.18f, DotAlpha = 0.55f;

// White with a soft band of alpha at 86 % of the radius: alpha is 1 there, about 0.37 at 77 % and
// 95 %, and practically 0 at the centre. Being white, it takes its colour from the tint at draw
// time.
TexturePtr RingTexture(int diameter) {
  auto t = std::make_shared<Texture>(diameter, diameter);
  const float r = static_cast<float>(diameter) * 0.5f;
  for (int y = 0; y < diameter; ++y) {
    uint32_t* row = t->Row(y);
    for (int x = 0; x < diameter; ++x) {
      // Measured from pixel centres, hence the half, so the ring comes out symmetrical.
      const float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
      const float k = (std::sqrt(dx * dx + dy * dy) / r - 0.86f) / 0.09f;
      row[x] = PremultipliedPixel({1, 1, 1, std::exp(-k * k)});
    }
  }
  return t;
}

// Built on first use and then shared. DrawSprite scales by the sprite's own pixel size, so the
// resolution chosen here affects sharpness and not the size on screen.
const Sprite& SparkSprite() {
  static const Sprite s = ProceduralArt::MakeSprite(ProceduralArt::Disc(24, Color::White(), 0.55f), 24);
  return s;
}
const Sprite& FlashSprite() {
  static const Sprite s = ProceduralArt::MakeSprite(ProceduralArt::Disc(64, Color::White(), 1.f), 64);
  return s;
}
const Sprite& RingSprite() {
  static const Sprite s = ProceduralArt::MakeSprite(RingTexture(96), 96);
  return s;
}

// Moves each channel the given part of the way to 1 and keeps alpha: 0.2 lightened by 0.15 becomes
// 0.32.
Color Lighter(Color c, float towardsWhite) {
  return {Lerp(c.r, 1, towardsWhite), Lerp(c.g, 1, towardsWhite), Lerp(c.b, 1, towardsWhite), c.a};
}

Color Faded(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

// 1 for most of a life, easing to 0 over its last part.
float FadeOut(float t) { return 1 - Clamp01((t - 0.55f) / 0.45f); }

}  // namespace

// Both the pops and the shot trail start from this colour, so a change here shows in both.
Color ParticleField::PopColour(ColorBubbleType type) { return Lighter(BubbleTemplates::BubbleColour(type), 0.15f); }

// ------------------------------------------------------------------------------- spawning

ParticleField::Burst& ParticleField::FreeSlot() {
  // Compares births rather than ages, because bursts launched in the same frame share an age but
  // never a birth number.
  Burst* oldest = &bursts_[0];
  for (Burst& b : bursts_) {
    if (!b.live) return b;
    if (b.birth < oldest->birth) oldest = &b;
  }
  return *oldest;  // every slot busy: the oldest burst makes room
}

// Overwrites whatever the slot held, so a burst that is still running simply ends when its slot is
// taken.
void ParticleField::Launch(Burst& b, Kind kind, Vec2 at, Color colour, int sparks) {
  // A slot taken from a live burst is already counted. Counting it again would keep the counter
  // above zero for good, and the field would never be idle.
  if (!b.live) ++liveBursts_;
  b.live = true;
  b.kind = kind;
  b.origin = at;
  b.colour = colour;
  b.age = 0;
  // Also goes into the render hash, so a new burst in a reused slot differs from the old one even
  // at the same age and place.
  b.birth = ++births_;
  b.sparks = std::min(sparks, MaxSparksPerBurst);
  const bool blast = kind == Kind::Blast;
  const bool confetti = kind == Kind::Confetti;
  // Ten pop sparks sit 36 degrees apart and the jitter shifts each by up to 12.6, so neighbours
  // keep at least 10.8 degrees between them.
  for (int i = 0; i < b.sparks; ++i) {
    Spark& s = b.spark[static_cast<size_t>(i)];
    // Evenly round the circle with a little jitter, so no burst comes out lopsided.
    const float angle = (static_cast<float>(i) + random_.Range(-0.35f, 0.35f)) * (2 * kPi / static_cast<float>(b.sparks));
    const float speed = blast ? random_.Range(4.5f, 10.f) : confetti ? random_.Range(3.f, 7.f) : random_.Range(2.6f, 5.6f);
    const Vec2 dir{std::cos(angle), std::sin(angle)};
    s.position = at + dir * (blast ? 0.35f : 0.3f);
    s.velocity = dir * speed;
    // Even the shortest lives here outlast the flash and the ring (0.32 against 0.2 for a pop, 0.5
    // against 0.42 for a blast), so it is the slowest spark that ends a burst.
    s.life = blast || confetti ? random_.Range(0.5f, LongestBurst) : random_.Range(0.32f, 0.55f);
    s.size = blast ? random_.Range(0.22f, 0.42f) : confetti ? random_.Range(0.24f, 0.4f) : random_.Range(0.18f, 0.32f);
    if (blast) {
      // Sparks 0, 3, 6 and so on carry the burst's colour, 7 of 20; the green channel spreads the
      // others between orange and yellow.
      s.colour = i % 3 == 0 ? colour : Color{1, random_.Range(0.55f, 0.9f), 0.25f, 1};
    } else if (confetti) {
      s.colour = i % 2 == 0 ? Lighter(colour, 0.5f) : colour;
    } else {
      s.colour = i % 3 == 0 ? Lighter(colour, 0.6f) : colour;
    }
  }
}

void ParticleField::Pop(Vec2 at, Color colour) { Launch(FreeSlot(), Kind::Pop, at, colour, PopSparks); }
void ParticleField::Blast(Vec2 at, Color colour) { Launch(FreeSlot(), Kind::Blast, at, colour, BlastSparks); }
void ParticleField::Confetti(Vec2 at, Color colour) { Launch(FreeSlot(), Kind::Confetti, at, colour, MaxSparksPerBurst); }

// Dots all live equally long and the slots are filled in turn, so the next slot is either free or
// holds the oldest dot.
void ParticleField::TrailDot(Vec2 at, Color colour) {
  Dot& d = trail_[static_cast<size_t>(nextDot_)];
  nextDot_ = (nextDot_ + 1) % MaxTrailDots;
  if (!d.live) ++liveDots_;
  d = {true, at, colour, 0};
}

// Lowers flags only; the birth count runs on, so bursts made after a clear still get new numbers.
void ParticleField::Clear() {
  for (Burst& b : bursts_) b.live = false;
  for (Dot& d : trail_) d.live = false;
  liveBursts_ = liveDots_ = 0;
}

int ParticleField::LiveBursts() const { return liveBursts_; }
int ParticleField::LiveTrailDots() const { return liveDots_; }
// Sparks have no live flag of their own: one is alive while its burst's age is below its life.
int ParticleField::LiveSparks() const {
  int n = 0;
  for (const Burst& b : bursts_) {
    if (!b.live) continue;
    for (int i = 0; i < b.sparks; ++i) n += b.age < b.spark[static_cast<size_t>(i)].life ? 1 : 0;
  }
  return n;
}

// ------------------------------------------------------------------------------- motion

void ParticleField::Update() {
  if (Idle()) return;
  const float dt = world().time.deltaTime;
  // Without the floor at 0, a frame longer than about 0.38 s would turn the factor negative and
  // throw the sparks backwards. At 0.02 s it is 0.948.
  const float keep = std::max(0.f, 1 - SparkDrag * dt);
  for (Burst& b : bursts_) {
    if (!b.live) continue;
    b.age += dt;
    bool any = false;
    for (int i = 0; i < b.sparks; ++i) {
      Spark& s = b.spark[static_cast<size_t>(i)];
      if (b.age >= s.life) continue;
      any = true;
      // Velocity is updated before position, so gravity already acts on this frame's move.
      s.velocity = (s.velocity + SparkGravity * dt) * keep;
      s.position += s.velocity * dt;
    }
    // A flash or ring has no flag either, so the burst must stay live until they are over as well.
    // Confetti has neither and waits for its sparks alone.
    const float flashes = b.kind == Kind::Blast ? std::max(BlastFlashLife, RingLife) : b.kind == Kind::Pop ? PopFlashLife : 0.f;
    if (!any && b.age >= flashes) {
      b.live = false;
      --liveBursts_;
    }
  }
  for (Dot& d : trail_) {
    if (!d.live) continue;
    d.age += dt;
    if (d.age >= DotLife) {
      d.live = false;
      --liveDots_;
    }
  }
}

// ------------------------------------------------------------------------------- drawing

void ParticleField::CollectParts(const RenderContext& ctx, std::vector<RenderPart>& out) {
  // Emptied before the camera check, so that without a camera no part of an earlier frame stays
  // drawable.
  partBurst_.clear();
  if (!ctx.camera) return;
  // Keys belong to slots and stay the same from frame to frame: the trail uses the object's
  // address, burst slot i the address plus 1 + i. These offsets stay within the object's own
  // bytes, so they can't meet another live object's address.
  const auto key = reinterpret_cast<uintptr_t>(static_cast<Renderable*>(this));
  for (size_t i = 0; i < bursts_.size(); ++i) {
    const Burst& b = bursts_[i];
    if (!b.live) continue;
    // A burst's pixels follow from its birth and its age (and the camera, which the render
    // system folds in itself).
    FrameHasher h;
    h.Add(static_cast<uint64_t>(b.birth));
    h.Add(b.age);
    h.Add(b.origin);
    partBurst_.push_back(static_cast<int>(i));
    out.push_back({key + 1 + i, h.value});
  }
  // The dots form one part, so a change in any live dot changes the hash of the whole trail.
  if (liveDots_ > 0) {
    FrameHasher h;
    for (const Dot& d : trail_) {
      if (!d.live) continue;
      h.Add(d.position);
      h.Add(d.age);
      h.Add(d.colour);
    }
    // Burst indices start at 0, which leaves -1 free to mean the trail. This list and the emitted
    // parts must be filled in the same order, since the later calls only get an index.
    partBurst_.push_back(-1);
    out.push_back({key, h.value});
  }
}

// Rounds outwards and adds a pixel on each side for soft edges. A centre at x 100.5 with a half
// size of 6 pixels gives 93 to 108, a width of 15.
IntRect ParticleField::SpriteBounds(const RenderContext& ctx, Vec2 at, float size) const {
  const Vec2 c = ctx.worldToPixels.Apply(at);
  const float half = size * ctx.pixelsPerUnit * 0.5f;
  const int x0 = static_cast<int>(std::floor(c.x - half)) - 1, y0 = static_cast<int>(std::floor(c.y - half)) - 1;
  const int x1 = static_cast<int>(std::ceil(c.x + half)) + 1, y1 = static_cast<int>(std::ceil(c.y + half)) + 1;
  return {x0, y0, x1 - x0, y1 - y0};
}

void ParticleField::DrawSprite(RenderContext& ctx, const Sprite& sprite, Vec2 at, float size, Color tint) const {
  // Alpha this low is under one step of an 8-bit channel (1/255 is about 0.0039), so there would
  // be nothing to see.
  if (tint.a <= 0.003f || size <= 0) return;
  const Vec2 c = ctx.worldToPixels.Apply(at);
  const float px = size * ctx.pixelsPerUnit;
  const auto w = static_cast<float>(sprite.rect.width), h = static_cast<float>(sprite.rect.height);
  BlitOptions o;
  o.tint = tint;
  o.clip = ctx.clip;
  // The sprite is scaled first and then moved by its top-left corner, which lies half the drawn
  // size from the centre.
  Blit(ctx.target, *sprite.texture, sprite.rect,
       Affine2D::Translate(c.x - px * 0.5f, c.y - px * 0.5f) * Affine2D::Scale(px / w, px / h), o);
}

// Has to enclose all that DrawPart paints, so it repeats the same life tests but takes each piece
// at its largest size. A piece added or enlarged there needs the same change here.
IntRect ParticleField::PartBounds(const RenderContext& ctx, size_t index) {
  if (index >= partBurst_.size()) return {};
  const int which = partBurst_[index];
  IntRect box;
  if (which < 0) {
    for (const Dot& d : trail_) {
      if (d.live) box = IntRect::Union(box, SpriteBounds(ctx, d.position, DotFrom));
    }
    return box;
  }
  const Burst& b = bursts_[static_cast<size_t>(which)];
  const bool blast = b.kind == Kind::Blast;
  if (b.kind != Kind::Confetti && b.age < (blast ? BlastFlashLife : PopFlashLife)) {
    box = SpriteBounds(ctx, b.origin, blast ? BlastFlashTo : PopFlashTo);
  }
  if (blast && b.age < RingLife) box = IntRect::Union(box, SpriteBounds(ctx, b.origin, RingTo));
  for (int i = 0; i < b.sparks; ++i) {
    const Spark& s = b.spark[static_cast<size_t>(i)];
    if (b.age < s.life) box = IntRect::Union(box, SpriteBounds(ctx, s.position, s.size));
  }
  return box;
}

void ParticleField::DrawPart(RenderContext& ctx, size_t index) {
  if (!ctx.camera || index >= partBurst_.size()) return;
  const int which = partBurst_[index];
  if (which < 0) {
    for (const Dot& d : trail_) {
      if (!d.live) continue;
      // A dot shrinks and fades together: halfway through its life it is 0.365 units wide with an
      // alpha of 0.275, times the colour's own.
      const float t = Clamp01(d.age / DotLife);
      DrawSprite(ctx, SparkSprite(), d.position, Lerp(DotFrom, DotTo, t), Faded(d.colour, DotAlpha * (1 - t)));
    }
    return;
  }
  const Burst& b = bursts_[static_cast<size_t>(which)];
  const bool blast = b.kind == Kind::Blast;
  const float flashLife = blast ? BlastFlashLife : PopFlashLife;
  if (b.kind != Kind::Confetti && b.age < flashLife) {
    const float t = b.age / flashLife;
    const float size = blast ? Lerp(BlastFlashFrom, BlastFlashTo, t) : Lerp(PopFlashFrom, PopFlashTo, t);
    const Color tint = blast ? Color{1, 0.95f, 0.7f, 1} : Lighter(b.colour, 0.55f);
    // The squared fade drops fast at first: halfway through, a blast's flash is at a quarter of
    // its strength and a pop's at about 0.21.
    DrawSprite(ctx, FlashSprite(), b.origin, size, Faded(tint, (1 - t) * (1 - t) * (blast ? 1.f : 0.85f)));
  }
  if (blast && b.age < RingLife) {
    const float t = b.age / RingLife;
    // The ring shoots out and then slows: at half its life it has covered 75 % of the way and is
    // 4.1 units wide.
    const float eased = 1 - (1 - t) * (1 - t);
    DrawSprite(ctx, RingSprite(), b.origin, Lerp(RingFrom, RingTo, eased), Faded({1, 0.85f, 0.45f, 1}, 1 - t));
  }
  for (int i = 0; i < b.sparks; ++i) {
    const Spark& s = b.spark[static_cast<size_t>(i)];
    if (b.age >= s.life) continue;
    const float t = b.age / s.life;
    // The spark shrinks from the start but keeps its full alpha until 55 % of its life; at 77.5 %
    // half of it is left.
    DrawSprite(ctx, SparkSprite(), s.position, s.size * Lerp(1, SparkEndScale, t), Faded(s.colour, FadeOut(t)));
  }
}

void ParticleField::OnEnable() {
  // Room for every burst and the trail, so that CollectParts never allocates while drawing.
  partBurst_.reserve(MaxBursts + 1);
  world().GetSubsystem<RenderSystem>().Add(this);
}

// Clears as well as unregistering, so that enabling the field again doesn't bring back
// half-finished bursts.
void ParticleField::OnDisable() {
  world().GetSubsystem<RenderSystem>().Remove(this);
  Clear();
}

// ------------------------------------------------------------------------------- pop effects

void PopEffect::Update() {
  if (!pending_) return;
  // Lowered before the wiring check, so a missing field is looked at once per enabling and not on
  // every frame.
  pending_ = false;
  ParticleField* f = field.get();
  if (!Wired(f, "PopEffect.field")) return;
  const Vec3 p = transform().position();
  const Vec2 at{p.x, p.y};
  if (!blast) {
    f->Pop(at, colour);
    return;
  }
  f->Blast(at, colour);
  ShakeAround(at);
}

// The bubbles around a blast are pushed away from it and spring back, harder the nearer they
// are (the landing shake, with more reach).
void PopEffect::ShakeAround(Vec2 at) {
  PlayField* screen = playField.get();
  if (!Wired(screen, "PopEffect.playField")) return;
  const std::shared_ptr<Level>& level = screen->level();
  if (!level) return;
  for (int r = 0; r < level->Rows; ++r) {
    for (int c = 0; c < level->WidthOfRow(r); ++c) {
      Bubble* b = level->GetTile(r, c);
      // Bubbles on their way out already have their own ending and are left alone.
      if (!b || b->IsBeingDestroyed) continue;
      const Vec3 q = b->Position();
      const Vec3 away{q.x - at.x, q.y - at.y, 0};
      const float d = away.Length();
      // At the very centre there is no direction to push in, and dividing by a distance near 0
      // would blow up.
      if (d < 0.01f || d > ShakeReach) continue;
      // The push is close to 0.25 at the centre, 0.14 at half the reach and 0.03 at its edge, so
      // the last bubbles still move a little.
      screen->ShakeBubble(*b, away / d, ShakeStrength * (1 - d / ShakeReach) + 0.03f);
    }
  }
}

// Only sets the templates; the objects are made later, when a pool needs one. That is why the
// lambda copies the references and colours rather than pointing at this function's locals.
void DressPopEffects(FxPool& pools, ParticleField& field, PlayField& playField) {
  const Ref<ParticleField> fieldRef(&field);
  const Ref<PlayField> screenRef(&playField);
  auto dress = [&](const Ref<ObjectPool>& pool, Color colour, bool blast) {
    ObjectPool* p = pool.get();
    if (!p) return;
    p->Template = [fieldRef, screenRef, colour, blast](World& w, Transform* parent) -> GameObject& {
      GameObject& o = w.CreateObject(blast ? "Blast" : "Pop", parent);
      // The burst lives in the field and not in this object, so sparks that last up to 0.8 s carry
      // on after the object has gone back.
      o.AddComponent<AutoKillPooled>().Delay = 0.5f;
      auto& e = o.AddComponent<PopEffect>();
      e.field = fieldRef;
      e.colour = colour;
      e.blast = blast;
      e.playField = screenRef;
      return o;
    };
  };
  // The pool's index is taken as the colour type, so the pools must stand in the order of the
  // enum.
  for (size_t i = 0; i < pools.ColorBubbleParticlePools.size(); ++i) {
    dress(pools.ColorBubbleParticlePools[i], ParticleField::PopColour(static_cast<ColorBubbleType>(i)), false);
  }
  const Color stone{0.72f, 0.7f, 0.66f, 1};
  for (const Ref<ObjectPool>& pool : pools.BlockerBubbleParticlePools) dress(pool, stone, false);
  const Color fire{1, 0.62f, 0.2f, 1};
  for (const Ref<ObjectPool>& pool : pools.BoosterBubbleParticlePools) dress(pool, fire, true);
  for (const Ref<ObjectPool>& pool : pools.CollectableBubbleParticlePools) dress(pool, {1, 0.8f, 0.3f, 1}, false);
  const Color covers[] = {Color::White(), {0.7f, 0.9f, 1, 1}, {0.96f, 0.97f, 1, 1}};
  // Covers are matched by position; a pool beyond the listed colours keeps the template it had.
  for (size_t i = 0; i < pools.CoverParticlePools.size() && i < std::size(covers); ++i) {
    dress(pools.CoverParticlePools[i], covers[i], false);
  }
  dress(pools.LeafParticlePool, {0.35f, 0.75f, 0.3f, 1}, false);
  dress(pools.EnergyBubblePool, {1, 0.9f, 0.35f, 1}, true);
}

// ------------------------------------------------------------------------------- trail

void ShotTrail::Start() {
  Wired(field, "ShotTrail.field");
  Wired(playerBubbles, "ShotTrail.playerBubbles");
}

void ShotTrail::LateUpdate() {
  PlayerBubbles* pb = playerBubbles.get();
  ParticleField* f = field.get();
  if (!pb || !f) return;
  const Bubble* shot = pb->LastShotBubble.get();
  // Forgetting the shot between flights matters because bubbles are pooled: the same object may be
  // fired again and must then count as a new shot.
  if (!shot || !shot->IsShooting()) {
    lastShot_ = nullptr;
    return;
  }
  const Vec3 p = shot->Position();
  const Vec2 at{p.x, p.y};
  // The first frame of a flight only notes the position. Otherwise dots would be drawn from where
  // the last shot ended to the shooter.
  if (shot != lastShot_) {
    lastShot_ = shot;
    lastDot_ = at;
    return;
  }
  const Vec2 step = at - lastDot_;
  const float gone = step.Length();
  // The last dot's position stays put here, so short steps add up until they make a full spacing.
  if (gone < DotSpacing) return;
  const ColorBubble* colour = shot->AsColor();
  const Color tint = colour ? Lighter(ParticleField::PopColour(colour->Type), 0.35f) : Color{1, 0.97f, 0.8f, 1};
  // A fast frame may cover several spacings: fill them in, a few at most.
  const int dots = std::min(4, static_cast<int>(gone / DotSpacing));
  // A step of 0.9 gives 3 dots 0.3 apart; a step of 2 would give 7, is held to 4 and spaces them
  // 0.5 apart. The last one lands on the shot itself.
  for (int i = 1; i <= dots; ++i) f->TrailDot(lastDot_ + step * (static_cast<float>(i) / static_cast<float>(dots)), tint);
  lastDot_ = at;
}

}  // namespace bg
