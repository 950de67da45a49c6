/*
 * Keeps a tree of scene objects and derives world placement and effective activity from it. World
 * position, rotation and scale are not stored: a query walks the parent chain from the local
 * values, so a moved parent counts at once. Activity is cached per object instead, so a change of
 * the own flag or of the parent goes through RefreshActiveInHierarchy, which updates the subtree
 * and then runs the World's hooks.
 */
#include "platform/core/game_object.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bg {

// ---------------------------------------------------------------- Transform

Vec3 Transform::TransformPoint(Vec3 local) const {
  // Scale comes first, then rotation, then the offset; InverseTransformPoint undoes them in
  // reverse. With scale (2, 1), 90 degrees and position (5, 0), local (1, 0) becomes (2, 0), then
  // (0, 2), then (5, 2).
  Vec2 v = Rotate({local.x * localScale.x, local.y * localScale.y}, localRotation);
  Vec3 p{v.x + localPosition.x, v.y + localPosition.y, local.z * localScale.z + localPosition.z};
  Transform* up = parent();
  return up ? up->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Transform* up = parent();
  Vec3 p = up ? up->InverseTransformPoint(world) : world;
  Vec2 v = Rotate({p.x - localPosition.x, p.y - localPosition.y}, -localRotation);
  auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.f; };
  return {safeDiv(v.x, localScale.x), safeDiv(v.y, localScale.y),
          safeDiv(p.z - localPosition.z, localScale.z)};
}

Vec3 Transform::position() const {
  Transform* up = parent();
  return up ? up->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 world) {
  Transform* up = parent();
  localPosition = up ? up->InverseTransformPoint(world) : world;
}

float Transform::rotation() const {
  float r = localRotation;
  for (Transform* up = parent(); up; up = up->parent()) r += up->localRotation;
  return r;
}

void Transform::SetRotation(float worldDegrees) {
  Transform* up = parent();
  localRotation = up ? worldDegrees - up->rotation() : worldDegrees;
}

// Multiplies axis by axis and ignores rotation, so under a rotated parent with unequal scales the
// result is only an approximation.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale;
  for (Transform* up = parent(); up; up = up->parent()) {
    s = {s.x * up->localScale.x, s.y * up->localScale.y, s.z * up->localScale.z};
  }
  return s;
}

Transform* Transform::parent() const {
  return owner_.parent_ ? &owner_.parent_->transform_ : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* target = newParent ? &newParent->owner_ : nullptr;
  if (target == owner_.parent_) return;
  // Starts at the target itself, so parenting an object to itself is refused too; a cycle would
  // make the walks up the parent chain endless.
  for (GameObject* o = target; o; o = o->parent_) {
    if (o == &owner_) {
      Log::Error("cannot parent '" + owner_.name_ + "' under its own descendant");
      return;
    }
  }
  // World values depend on the parent links, so they are read before the links change.
  Vec3 worldPos = position();
  float worldRot = rotation();
  Vec3 worldScale = lossyScale();

  World& world = owner_.world();
  if (owner_.parent_) {
    std::erase(owner_.parent_->children_, &owner_);
  } else {
    world.RootsChanged(owner_, false);
  }
  owner_.parent_ = target;
  if (target) {
    target->children_.push_back(&owner_);
  } else {
    world.RootsChanged(owner_, true);
  }

  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vec3 ps = target ? target->transform_.lossyScale() : Vec3::One();
    // Under a parent scaled to zero no local scale can restore the world one, so the world number
    // is kept as the local scale.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                  safeDiv(worldScale.z, ps.z)};
  }
  owner_.RefreshActiveInHierarchy();
}

int Transform::childCount() const { return static_cast<int>(owner_.children_.size()); }

Transform& Transform::GetChild(int index) const {
  return owner_.children_.at(static_cast<size_t>(index))->transform_;
}

int Transform::GetSiblingIndex() const {
  const auto& list = owner_.parent_ ? owner_.parent_->children_ : owner_.world().roots_;
  auto it = std::find(list.begin(), list.end(), &owner_);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The index counts positions after this object is taken out: index 2 for A in A, B, C gives B, C,
// A. Negative values go first and large ones last, which SetAsLastSibling relies on.
void Transform::SetSiblingIndex(int index) {
  auto& list = owner_.parent_ ? owner_.parent_->children_ : owner_.world().roots_;
  std::erase(list, &owner_);
  size_t at = std::min(static_cast<size_t>(std::max(index, 0)), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), &owner_);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Each step takes the first child with the matching name and does not back up to try a later
// namesake. An empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
  const GameObject* current = &owner_;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (GameObject* child : current->children_) {
      if (child->name_ == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(&current->transform_);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {
  id_ = ObjectRegistry::Add(this);
}

GameObject::~GameObject() { ObjectRegistry::Remove(id_); }

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  RefreshActiveInHierarchy();
}

void GameObject::CollectHierarchy(std::vector<GameObject*>& out) {
  out.push_back(this);
  for (GameObject* child : children_) child->CollectHierarchy(out);
}

// Flags change for the whole subtree first, then hooks run parents before children, so a
// parent's OnEnable already sees its children active.
void GameObject::RefreshActiveInHierarchy() {
  bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;

  std::vector<GameObject*> changed;
  std::vector<GameObject*> stack{this};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    bool state = o->activeSelf_ && (!o->parent_ || o->parent_->activeInHierarchy_);
    // An object whose state already matches is skipped with its subtree, as what its children
    // inherit has not changed.
    if (state == o->activeInHierarchy_) continue;
    o->activeInHierarchy_ = state;
    changed.push_back(o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  std::vector<ObjRef> refs(changed.begin(), changed.end());
  // A hook may destroy objects or switch them again, so each one is looked up anew and skipped if
  // it is gone or no longer in the state this pass set.
  for (ObjRef& r : refs) {
    GameObject* o = r.get();
    if (!o) continue;
    if (now && o->activeInHierarchy_) {
      world_->ActivateHooks(*o);
    } else if (!now && !o->activeInHierarchy_) {
      world_->DeactivateHooks(*o);
    }
  }
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->gameObject_ = this;
  components_.push_back(std::move(component));
  // Registered before any hook runs; on an inactive object the hooks wait until it is activated.
  world_->RegisterComponent(c);
  if (activeInHierarchy_) world_->ActivateHooks(*this);
}

}  // namespace bg
