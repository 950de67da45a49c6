#pragma once
// Scene objects: a name, an active flag, a parent with ordered children, a transform and
// components. Created and owned by a World; destroyed at the end of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace bg {

class World;
class GameObject;

// Local position, rotation (degrees about z) and scale, with world values derived through
// the parent chain. Children are ordered: child 0 is usually the visual.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject& gameObject() const { return owner_; }

  Vec3 localPosition;
  float localRotation = 0;  // degrees, counter-clockwise
  Vec3 localScale = Vec3::One();

  Vec3 position() const;  // world position
  void SetPosition(Vec3 world);
  float rotation() const;  // world rotation in degrees
  void SetRotation(float worldDegrees);
  Vec3 lossyScale() const;

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  Transform* parent() const;
  // Re-parents; by default keeps the world position (and rotation and scale as far as possible).
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const;
  Transform& GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  // A direct child by name, or a path of names separated by '/'. Inactive children count.
  Transform* Find(std::string_view path) const;

 private:
  GameObject& owner_;
};

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  ObjectId id() const { return id_; }
  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activation runs OnEnable / OnDisable (and Awake the first time) on this object and its
  // descendants whose active-in-hierarchy state changes, parents before children.
  void SetActive(bool value);

  bool IsBeingDestroyed() const { return destroyQueued_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    AttachComponent(std::move(owned));
    return ref;
  }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }

  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
  }

  // This object first, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (GameObject* child : children_) {
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }

  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents(out);
    for (GameObject* child : children_) child->GetComponentsInChildren(out, includeInactive);
  }

  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
      if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }

 private:
  friend class World;
  friend class Transform;
  GameObject(World& world, std::string name);

  void AttachComponent(std::unique_ptr<Component> component);
  void RefreshActiveInHierarchy();
  void CollectHierarchy(std::vector<GameObject*>& out);

  World* world_;
  std::string name_;
  ObjectId id_;
  Transform transform_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyQueued_ = false;
  bool keepAcrossLoads_ = false;
};

// A reference to an object or one of its components that reads as empty once the object is
// destroyed. Use these for anything kept from one frame to the next.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: reads like a pointer
  Ref(T* target) { Reset(target); }  // NOLINT: reads like a pointer
  Ref(T& target) { Reset(&target); }  // NOLINT

  void Reset(T* target = nullptr) {
    ptr_ = target;
    if constexpr (std::is_same_v<T, GameObject>) {
      id_ = target ? target->id() : ObjectId{};
    } else {
      id_ = target ? target->gameObject().id() : ObjectId{};
    }
  }

  T* get() const { return ptr_ && ObjectRegistry::Get(id_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  ObjectId id() const { return id_; }

 private:
  T* ptr_ = nullptr;
  ObjectId id_;
};

using ObjRef = Ref<GameObject>;

}  // namespace bg
