#include "platform/physics/physics_2d.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/body_record.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/rigidbody_2d.h"

namespace bg {

using physics_detail::BodyRecord;

namespace {

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

b2BodyType ToB2(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Dynamic: return b2_dynamicBody;
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
  }
  return b2_staticBody;
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

Collider2D* ColliderOf(b2Fixture* fixture) {
  return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

bool OnMask(const GameObject& object, int mask) {
  int layer = object.layer;
  return layer >= 0 && layer < Layers::kCount && ((static_cast<unsigned>(mask) >> layer) & 1u);
}

// Box2D needs a box with some area; a collider scaled to nothing keeps a speck.
constexpr float kMinHalfSize = 0.0005f;


// World position, rotation and scale in one walk up the parent chain (the sync looks at every
// body each step), composed the way Transform composes them.
struct Pose {
  Vec2 position;
  float rotation = 0;
  Vec2 scale;
};

Pose PoseOf(const Transform& t) {
  Pose pose{t.localPosition.xy(), t.localRotation, {t.localScale.x, t.localScale.y}};
  for (const Transform* up = t.parent(); up; up = up->parent()) {
    Vec2 scaled{pose.position.x * up->localScale.x, pose.position.y * up->localScale.y};
    pose.position = Rotate(scaled, up->localRotation) + up->localPosition.xy();
    pose.rotation += up->localRotation;
    pose.scale = {pose.scale.x * up->localScale.x, pose.scale.y * up->localScale.y};
  }
  return pose;
}

}  // namespace

GameObject* RaycastHit2D::gameObject() const {
  return collider ? &collider->gameObject() : nullptr;
}

Rigidbody2D* RaycastHit2D::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}

// ---------------------------------------------------------------- Impl

struct Physics2D::Impl final : b2ContactListener {
  struct Contact {
    Ref<Collider2D> older, newer;
    uint64_t olderSerial = 0, newerSerial = 0;
  };

  b2World world{b2Vec2(0.f, -9.81f)};
  std::vector<std::unique_ptr<BodyRecord>> records;
  std::unordered_map<const GameObject*, BodyRecord*> byObject;
  std::vector<BodyRecord*> dirty;
  std::vector<Contact> began;       // queued by Box2D during the step
  std::vector<Contact> delivering;  // being handed to the game after the step
  std::vector<b2AABB> wakeBoxes;    // where static and kinematic bodies moved or appeared

  // The parents of bodies (a field of bubbles shares one or two), each with the values of its
  // chain up to the root as last seen and a version that changes when any of them does; a
  // chain is looked at once per sync however many bodies hang from it.
  struct ChainLink {
    Vec3 position, scale;
    float rotation = 0;
    bool operator==(const ChainLink&) const = default;
  };
  struct ParentChain {
    std::vector<ChainLink> links;
    uint64_t version = 0;
    uint64_t checkedAt = 0;  // the sync that last looked
  };
  std::unordered_map<const Transform*, ParentChain> parents;
  uint64_t syncCount = 0, nextChainVersion = 1;

  const Transform* lastParent = nullptr;  // the parent asked about last in this sync
  uint64_t lastParentVersion = 0;

  uint64_t ChainVersion(const Transform* parent) {
    if (parent == lastParent) return lastParentVersion;
    lastParent = parent;
    lastParentVersion = ChainVersionOf(parent);
    return lastParentVersion;
  }

  uint64_t ChainVersionOf(const Transform* parent) {
    ParentChain& chain = parents[parent];
    if (chain.checkedAt == syncCount) return chain.version;
    chain.checkedAt = syncCount;
    size_t n = 0;
    bool same = chain.version != 0;
    for (const Transform* t = parent; t; t = t->parent(), ++n) {
      ChainLink link{t->localPosition, t->localScale, t->localRotation};
      if (n < chain.links.size()) {
        if (!(chain.links[n] == link)) {
          same = false;
          chain.links[n] = link;
        }
      } else {
        same = false;
        chain.links.push_back(link);
      }
    }
    if (n != chain.links.size()) {
      same = false;
      chain.links.resize(n);
    }
    if (!same) chain.version = nextChainVersion++;
    return chain.version;
  }

  // Forgets parents no body looked at in the last sync (destroyed, or no longer parents).
  void ForgetOldParents() {
    if (parents.size() < 64) return;
    std::erase_if(parents, [&](const auto& p) { return p.second.checkedAt + 1 < syncCount; });
  }

  Impl() { world.SetContactListener(this); }
  ~Impl() override { world.SetContactListener(nullptr); }

  // Called inside b2World::Step: only queue, never run game code here.
  void BeginContact(b2Contact* contact) override {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    if (!fa->IsSensor() && !fb->IsSensor()) return;
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b) return;
    if (b->serial_ < a->serial_) std::swap(a, b);
    began.push_back({Ref<Collider2D>(a), Ref<Collider2D>(b), a->serial_, b->serial_});
  }

  BodyRecord& RecordFor(GameObject& object) {
    auto it = byObject.find(&object);
    if (it != byObject.end()) return *it->second;
    auto owned = std::make_unique<BodyRecord>();
    BodyRecord& r = *owned;
    r.object = &object;
    r.index = records.size();
    records.push_back(std::move(owned));
    byObject.emplace(&object, &r);
    return r;
  }

  void RemoveRecord(BodyRecord& r) {
    for (Collider2D* c : r.colliders) {
      c->fixture_ = nullptr;  // freed with the body
      c->physics_ = nullptr;
      c->record_ = nullptr;
    }
    if (r.rigidbody) {
      r.rigidbody->physics_ = nullptr;
      r.rigidbody->record_ = nullptr;
    }
    if (r.body) world.DestroyBody(r.body);
    if (r.dirty) std::erase(dirty, &r);
    byObject.erase(r.object);
    size_t index = r.index;
    if (index != records.size() - 1) {
      std::swap(records[index], records.back());
      records[index]->index = index;
    }
    records.pop_back();  // frees r
  }

  static void FillShape(const Collider2D::Shape& s, b2CircleShape& circle, b2PolygonShape& box) {
    if (s.circle) {
      circle.m_radius = std::max(s.radius, 0.f);
      circle.m_p = ToB2(s.center);
    } else {
      box.SetAsBox(std::max(s.halfSize.x, kMinHalfSize), std::max(s.halfSize.y, kMinHalfSize),
                   ToB2(s.center), 0.f);
    }
  }

  void CreateFixture(BodyRecord& r, Collider2D& c, Vec2 scale) {
    b2CircleShape circle;
    b2PolygonShape box;
    Collider2D::Shape shape = c.ShapeFor(scale);
    FillShape(shape, circle, box);
    b2FixtureDef def;
    def.shape = shape.circle ? static_cast<const b2Shape*>(&circle) : &box;
    def.isSensor = c.isTrigger_;
    def.density = 1;
    def.friction = 0;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c.fixture_ = r.body->CreateFixture(&def);
    c.shapeScale_ = scale;
  }

  // Reshapes the fixture where it is, so touching contacts carry on instead of starting over.
  static void ApplyShape(Collider2D& c, Vec2 scale) {
    Collider2D::Shape shape = c.ShapeFor(scale);
    b2Shape* target = c.fixture_->GetShape();
    if (target->GetType() == b2Shape::e_circle) {
      auto* circle = static_cast<b2CircleShape*>(target);
      b2PolygonShape unused;
      FillShape(shape, *circle, unused);
    } else {
      b2CircleShape unused;
      FillShape(shape, unused, *static_cast<b2PolygonShape*>(target));
    }
    c.fixture_->SetSensor(c.isTrigger_);
    c.shapeScale_ = scale;
  }

  bool Usable(BodyRecord& r, const Pose& pose) {
    if (Finite(pose.position) && std::isfinite(pose.rotation)) return true;
    if (!r.warnedBadTransform) {
      r.warnedBadTransform = true;
      Log::Warning("'" + r.object->name() + "' has a position or rotation that is not a number; "
                   "its physics body stays where it was");
    }
    return false;
  }

  void PlaceBody(BodyRecord& r, Vec2 position, float degrees) {
    b2Vec2 p = ToB2(position);
    float angle = degrees * kDeg2Rad;
    r.body->SetTransform(p, angle);
    r.transformPosition = position;
    r.transformRotation = degrees;
    r.bodyPosition = p;
    r.bodyAngle = angle;
  }

  // Box2D only tests the contacts of a pair when one of the two bodies is awake and not
  // static. Waking every static or kinematic body that moves would be costly (a scrolling field
  // moves hundreds, and each awake body is solved on its own), so they stay as they are and
  // instead note where they now are; afterwards the few resting dynamic bodies that overlap
  // such a place are woken, so a resting bubble notices a collider switched on or moved onto it.
  void WakeAround(b2Body* body) {
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      b2AABB box;
      f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
      wakeBoxes.push_back(box);
    }
  }

  void WakeSleepers() {
    if (wakeBoxes.empty()) return;
    b2AABB all = wakeBoxes.front();
    for (const b2AABB& box : wakeBoxes) all.Combine(box);
    for (auto& owned : records) {
      b2Body* body = owned->body;
      if (!body || !body->IsEnabled() || body->IsAwake() || body->GetType() != b2_dynamicBody) {
        continue;
      }
      for (b2Fixture* f = body->GetFixtureList(); f && !body->IsAwake(); f = f->GetNext()) {
        b2AABB mine;
        f->GetShape()->ComputeAABB(&mine, body->GetTransform(), 0);
        if (!b2TestOverlap(mine, all)) continue;
        for (const b2AABB& box : wakeBoxes) {
          if (b2TestOverlap(mine, box)) {
            body->SetAwake(true);
            break;
          }
        }
      }
    }
    wakeBoxes.clear();
  }

  // A moved or switched-on body must take part in the next contact tests.
  void Wake(b2Body* body) {
    if (body->GetType() == b2_dynamicBody) {
      body->SetAwake(true);
    } else {
      WakeAround(body);
    }
  }

  static bool Wanted(const BodyRecord& r) {
    if (r.rigidbody) return r.rigidbody->live_ && r.rigidbody->simulated_;
    return std::any_of(r.colliders.begin(), r.colliders.end(),
                       [](const Collider2D* c) { return c->live_; });
  }

  void Sync(BodyRecord& r) {
    r.dirty = false;
    Rigidbody2D* rb = r.rigidbody;
    bool want = Wanted(r);
    b2BodyType type = rb ? ToB2(rb->bodyType_) : b2_staticBody;

    if (!r.body) {
      if (!want) {
        for (Collider2D* c : r.colliders) c->cycled_ = false;
        if (rb) rb->cycled_ = false;
        return;
      }
      b2BodyDef def;
      def.type = type;
      def.enabled = false;  // placed and given its fixtures first
      def.gravityScale = rb ? rb->gravityScale_ : 1.f;
      def.awake = type == b2_dynamicBody;
      r.body = world.CreateBody(&def);
    } else {
      if (r.body->GetType() != type) r.body->SetType(type);
      if (rb && r.body->GetGravityScale() != rb->gravityScale_) {
        r.body->SetGravityScale(rb->gravityScale_);
        r.body->SetAwake(true);
      }
      // Switched off, or off and on again since the last sync: its contacts end (and start
      // over when it comes back).
      if (r.body->IsEnabled() && (!want || (rb && rb->cycled_))) {
        if (rb && !rb->velocityPending_) rb->velocity_ = FromB2(r.body->GetLinearVelocity());
        r.body->SetEnabled(false);
      }
    }

    bool reshaped = false;
    bool created = false;
    bool haveScale = false;
    Vec2 scale;
    for (Collider2D* c : r.colliders) {
      bool keep = want && c->live_;
      if (c->fixture_ && (!keep || c->cycled_)) {
        r.body->DestroyFixture(c->fixture_);
        c->fixture_ = nullptr;
      }
      if (keep && (!c->fixture_ || c->shapeDirty_)) {
        if (!haveScale) {
          scale = PoseOf(r.object->transform()).scale;
          haveScale = true;
        }
        if (!c->fixture_) {
          CreateFixture(r, *c, scale);
          created = true;
        } else {
          ApplyShape(*c, scale);
          reshaped = true;
        }
      }
      c->cycled_ = false;
      c->shapeDirty_ = false;
    }
    if (rb) rb->cycled_ = false;

    if (reshaped) r.body->ResetMassData();
    bool enabled = false;
    if (want && !r.body->IsEnabled()) {
      Pose pose = PoseOf(r.object->transform());
      if (Usable(r, pose)) PlaceBody(r, pose.position, pose.rotation);
      r.body->SetEnabled(true);
      enabled = true;
    } else if (reshaped && r.body->IsEnabled()) {
      r.body->SetTransform(r.body->GetPosition(), r.body->GetAngle());  // refits the proxies
    }
    if (r.body->IsEnabled() && (enabled || created || reshaped)) Wake(r.body);
    if (rb && rb->velocityPending_) {
      r.body->SetLinearVelocity(ToB2(rb->velocity_));
      if (rb->stopSpin_) r.body->SetAngularVelocity(0);
      rb->velocityPending_ = false;
      rb->stopSpin_ = false;
    }
  }

  void SyncDirty() {
    // Sync runs no game code, so the list cannot change under the loop.
    for (BodyRecord* r : dirty) Sync(*r);
    dirty.clear();
  }

  // Transforms moved by game code since the last sync go to their bodies.
  void Push() {
    ++syncCount;
    lastParent = nullptr;
    for (auto& owned : records) {
      BodyRecord& r = *owned;
      if (!r.body || !r.body->IsEnabled()) continue;
      // A resting body whose transform and parents did not move since its pose was last read
      // is skipped: its pose is the same, and so is what the sync would do with it.
      const Transform& t = r.object->transform();
      const Transform* parent = t.parent();
      const uint64_t parentVersion = parent ? ChainVersion(parent) : 0;
      BodyRecord::Seen& seen = r.seen;
      if (seen.valid && seen.localPosition == t.localPosition && seen.localRotation == t.localRotation &&
          seen.localScale == t.localScale && seen.parent == parent && seen.parentVersion == parentVersion &&
          seen.transformPosition == r.transformPosition && seen.transformRotation == r.transformRotation) {
        continue;
      }
      PushOne(r);
      seen = {true, t.localPosition, t.localScale, t.localRotation, parent, parentVersion,
              r.transformPosition, r.transformRotation};
    }
    ForgetOldParents();
  }

  void PushOne(BodyRecord& r) {
    {
      Pose pose = PoseOf(r.object->transform());
      bool reshaped = false;
      for (Collider2D* c : r.colliders) {
        if (c->fixture_ && c->shapeScale_ != pose.scale) {
          ApplyShape(*c, pose.scale);
          reshaped = true;
        }
      }
      if (!Usable(r, pose)) return;
      Vec2 position = pose.position;
      float degrees = pose.rotation;
      if (!reshaped && position == r.transformPosition && degrees == r.transformRotation) return;
      if (reshaped) r.body->ResetMassData();
      PlaceBody(r, position, degrees);
      Wake(r.body);
    }
  }

  // Bodies that Box2D moved write back to their transforms. Returns whether any of them has
  // colliders.
  bool Pull() {
    bool movedColliders = false;
    for (auto& owned : records) {
      BodyRecord& r = *owned;
      if (!r.body || !r.body->IsEnabled() || r.body->GetType() == b2_staticBody) continue;
      b2Vec2 p = r.body->GetPosition();
      float angle = r.body->GetAngle();
      if (p == r.bodyPosition && angle == r.bodyAngle) continue;
      movedColliders |= r.body->GetFixtureList() != nullptr;
      Transform& t = r.object->transform();
      if (p != r.bodyPosition) {
        float z = t.position().z;
        t.SetPosition({p.x, p.y, z});
        r.bodyPosition = p;
      }
      if (angle != r.bodyAngle) {
        t.SetRotation(angle * kRad2Deg);
        r.bodyAngle = angle;
      }
      // What the transform now reports, read the way the next sync reads it.
      Pose pose = PoseOf(t);
      r.transformPosition = pose.position;
      r.transformRotation = pose.rotation;
    }
    return movedColliders;
  }

  static bool TakesPart(const Ref<Collider2D>& ref) {
    const Collider2D* c = ref.get();
    if (!c || !c->live_ || !c->record_ || c->gameObject().IsBeingDestroyed()) return false;
    const Rigidbody2D* rb = c->record_->rigidbody;
    return !rb || (rb->live_ && rb->simulated_);
  }

  static void DeliverSide(const Ref<Collider2D>& self, const Ref<Collider2D>& other) {
    if (!TakesPart(self) || !TakesPart(other)) return;
    // Components added by a handler wait for the next contact.
    size_t count = self->gameObject().components().size();
    for (size_t i = 0; i < count; ++i) {
      // Re-checked before every call: a handler may deactivate, disable or destroy either side.
      if (!TakesPart(self) || !TakesPart(other)) return;
      const auto& components = self->gameObject().components();
      if (i >= components.size()) return;
      ComponentDispatch::TriggerEnter(*components[i], *other.get());
    }
  }

  void Deliver() {
    if (began.empty()) return;
    delivering.swap(began);
    std::stable_sort(delivering.begin(), delivering.end(), [](const Contact& a, const Contact& b) {
      if (a.olderSerial != b.olderSerial) return a.olderSerial < b.olderSerial;
      return a.newerSerial < b.newerSerial;
    });
    for (const Contact& c : delivering) {
      DeliverSide(c.older, c.newer);
      DeliverSide(c.newer, c.older);
    }
    delivering.clear();
  }
};

// ---------------------------------------------------------------- Physics2D

Physics2D::Physics2D(World& /*world*/) : impl_(std::make_unique<Impl>()) {}

Physics2D::~Physics2D() {
  // The world normally destroys its objects first; anything left just forgets us.
  for (auto& r : impl_->records) {
    for (Collider2D* c : r->colliders) {
      c->fixture_ = nullptr;
      c->physics_ = nullptr;
      c->record_ = nullptr;
    }
    if (r->rigidbody) {
      r->rigidbody->physics_ = nullptr;
      r->rigidbody->record_ = nullptr;
    }
  }
}

Vec2 Physics2D::gravity() const { return FromB2(impl_->world.GetGravity()); }

void Physics2D::SetGravity(Vec2 value) {
  if (!Finite(value)) {
    Log::Warning("gravity must be a finite vector; keeping the current one");
    return;
  }
  impl_->world.SetGravity(ToB2(value));
  // Resting bodies would not notice the change otherwise.
  for (auto& r : impl_->records) {
    if (r->body && r->body->GetType() == b2_dynamicBody) r->body->SetAwake(true);
  }
}

void Physics2D::SyncTransforms() {
  impl_->SyncDirty();
  impl_->Push();
  impl_->WakeSleepers();
}

int Physics2D::activeBodyCount() const {
  int n = 0;
  for (auto& r : impl_->records) n += r->body && r->body->IsEnabled();
  return n;
}

void Physics2D::FixedStep(World& /*world*/, float step) {
  SyncTransforms();
  impl_->world.Step(step, kVelocityIterations, kPositionIterations);
  // A step tests contacts before it moves bodies, so overlaps made by velocity would only be
  // seen a step late. A zero-length step only finds and tests contacts; it runs when Box2D
  // moved a body with colliders, so every contact is reported in the step whose positions
  // made it. (A shot moved by hand, or a falling bubble without its collider, costs nothing.)
  if (impl_->Pull()) impl_->world.Step(0, kVelocityIterations, kPositionIterations);
  impl_->Deliver();
}

void Physics2D::ObjectDestroyed(GameObject& object) {
  auto it = impl_->byObject.find(&object);
  if (it != impl_->byObject.end()) impl_->RemoveRecord(*it->second);
}

void Physics2D::MarkDirty(BodyRecord& record) {
  if (record.dirty) return;
  record.dirty = true;
  impl_->dirty.push_back(&record);
}

void Physics2D::Register(Collider2D& collider) {
  BodyRecord& r = impl_->RecordFor(collider.gameObject());
  r.colliders.push_back(&collider);
  collider.physics_ = this;
  collider.record_ = &r;
  MarkDirty(r);
}

void Physics2D::Register(Rigidbody2D& body) {
  BodyRecord& r = impl_->RecordFor(body.gameObject());
  if (r.rigidbody && r.rigidbody != &body) {
    Log::Warning("'" + body.gameObject().name() +
                 "' has more than one Rigidbody2D; only the first one moves it");
    return;
  }
  r.rigidbody = &body;
  body.physics_ = this;
  body.record_ = &r;
  MarkDirty(r);
}

void Physics2D::Unregister(Collider2D& collider) {
  BodyRecord* r = collider.record_;
  if (!r) return;
  if (collider.fixture_) r->body->DestroyFixture(collider.fixture_);
  collider.fixture_ = nullptr;
  collider.physics_ = nullptr;
  collider.record_ = nullptr;
  std::erase(r->colliders, &collider);
  if (r->colliders.empty() && !r->rigidbody) {
    impl_->RemoveRecord(*r);
  } else {
    MarkDirty(*r);
  }
}

void Physics2D::Unregister(Rigidbody2D& body) {
  BodyRecord* r = body.record_;
  if (!r) return;
  r->rigidbody = nullptr;
  body.physics_ = nullptr;
  body.record_ = nullptr;
  if (r->colliders.empty()) {
    impl_->RemoveRecord(*r);
  } else {
    MarkDirty(*r);  // its colliders stay, on a static body
  }
}

// ---------------------------------------------------------------- queries

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
  SyncTransforms();
  RaycastHit2D hit;
  if (!Finite(origin) || !Finite(direction) || !(distance > 0)) return hit;
  float lengthSquared = direction.SqrLength();
  if (!(lengthSquared > 1e-12f)) return hit;
  Vec2 dir = direction / std::sqrt(lengthSquared);
  float length = std::min(distance, kMaxRayDistance);

  struct Closest final : b2RayCastCallback {
    int mask = 0;
    b2Fixture* best = nullptr;
    uint64_t bestSerial = 0;
    b2Vec2 point{0, 0}, normal{0, 0};
    float fraction = 1;
    float ReportFixture(b2Fixture* fixture, const b2Vec2& p, const b2Vec2& n, float f) override {
      Collider2D* c = ColliderOf(fixture);
      if (!OnMask(c->gameObject(), mask)) return -1;  // look through it
      // Equal distances go to the older collider, whatever order the tree reports them in.
      if (!best || f < fraction || (f == fraction && c->serial_ < bestSerial)) {
        best = fixture;
        bestSerial = c->serial_;
        point = p;
        normal = n;
        fraction = f;
      }
      return f;  // only closer ones from now on
    }
  } closest;
  closest.mask = layerMask;
  b2Vec2 from = ToB2(origin);
  impl_->world.RayCast(&closest, from, ToB2(origin + dir * length));
  if (!closest.best) return hit;

  hit.collider = ColliderOf(closest.best);
  hit.point = FromB2(closest.point);
  hit.normal = FromB2(closest.normal);
  hit.distance = closest.fraction * length;
  // Box2D measures a shape from the ray's start, which loses precision with distance (a few
  // thousandths at a few hundred units); measure the hit shape again from just in front of it.
  float back = std::min(1.f, hit.distance);
  Vec2 nearby = origin + dir * (hit.distance - back);
  b2RayCastInput input{ToB2(nearby), ToB2(nearby + dir * (back + 1)), 1.f};
  b2RayCastOutput output;
  if (closest.best->RayCast(&output, input, 0)) {
    hit.distance = hit.distance - back + output.fraction * (back + 1);
    hit.point = origin + dir * hit.distance;
    hit.normal = FromB2(output.normal);
  }
  hit.layer = hit.collider->gameObject().layer;
  return hit;
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, int layerMask) {
  SyncTransforms();
  if (!Finite(point)) return nullptr;
  struct Oldest final : b2QueryCallback {
    b2Vec2 point{0, 0};
    int mask = 0;
    Collider2D* best = nullptr;
    bool ReportFixture(b2Fixture* fixture) override {
      Collider2D* c = ColliderOf(fixture);
      if (OnMask(c->gameObject(), mask) && fixture->TestPoint(point) &&
          (!best || c->serial_ < best->serial_)) {
        best = c;
      }
      return true;
    }
  } oldest;
  oldest.point = ToB2(point);
  oldest.mask = layerMask;
  b2AABB box;
  box.lowerBound = ToB2(point - Vec2{1e-4f, 1e-4f});
  box.upperBound = ToB2(point + Vec2{1e-4f, 1e-4f});
  impl_->world.QueryAABB(&oldest, box);
  return oldest.best;
}

Collider2D* Physics2D::OverlapCircle(Vec2 center, float radius, int layerMask) {
  SyncTransforms();
  if (!Finite(center) || !(radius >= 0) || !std::isfinite(radius)) return nullptr;
  struct Oldest final : b2QueryCallback {
    b2CircleShape probe;
    b2Transform at;
    int mask = 0;
    Collider2D* best = nullptr;
    bool ReportFixture(b2Fixture* fixture) override {
      Collider2D* c = ColliderOf(fixture);
      if (OnMask(c->gameObject(), mask) && (!best || c->serial_ < best->serial_) &&
          b2TestOverlap(&probe, 0, fixture->GetShape(), 0, at, fixture->GetBody()->GetTransform())) {
        best = c;
      }
      return true;
    }
  } oldest;
  oldest.probe.m_radius = radius;
  oldest.at.Set(ToB2(center), 0);
  oldest.mask = layerMask;
  b2AABB box;
  box.lowerBound = ToB2(center - Vec2{radius, radius});
  box.upperBound = ToB2(center + Vec2{radius, radius});
  impl_->world.QueryAABB(&oldest, box);
  return oldest.best;
}

}  // namespace bg
