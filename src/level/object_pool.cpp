/*
 * Hands out instances of one template from a first-in-first-out queue and takes them back,
 * building a new one when the queue is empty. The queue and each instance's queued_ flag describe
 * the same fact and must change together. CreateInstance stamps the owning pool on the object, and
 * that stamp lets ReturnToPool, Reset and AutoKillPooled find the way home.
 */
#include "level/object_pool.h"

#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bg {

GameObject& ObjectPool::CreateInstance() {
  World& w = world();
  GameObject* made = nullptr;
  {
    World::BuildScope scope(w);
    if (Template) {
      made = &Template(w, nullptr);
    } else {
      Log::Error("object pool '" + gameObject().name() + "' has no template; making an empty object");
      made = &w.CreateObject(gameObject().name() + " (empty)");
    }
    made->AddComponent<PooledObject>().Pool = this;
    made->transform().SetParent(&transform(), /*worldPositionStays=*/true);
  }
  return *made;
}

// Adds to whatever is queued already, so a second call makes another InitialSize instances.
void ObjectPool::Initialize() {
  for (int i = 0; i < InitialSize; ++i) {
    GameObject& o = CreateInstance();
    o.SetActive(false);
    auto* po = o.GetComponent<PooledObject>();
    po->queued_ = true;
    instances_.emplace_back(&o);
  }
}

GameObject* ObjectPool::GetObject() {
  while (!instances_.empty()) {
    ObjRef ref = instances_.front();
    instances_.pop_front();
    GameObject* o = ref.get();
    if (!o) continue;  // destroyed while queued (a scene change): skip it
    // Cleared before the object goes active: while the flag is set, ReturnObject would switch the
    // object off without queueing it.
    if (auto* po = o->GetComponent<PooledObject>()) po->queued_ = false;
    o->SetActive(true);
    return o;
  }
  GameObject& o = CreateInstance();
  o.SetActive(true);
  return &o;
}

void ObjectPool::ReturnObject(GameObject& object) {
  object.SetActive(false);
  auto* po = object.GetComponent<PooledObject>();
  bool queued = false;
  if (po) {
    queued = po->queued_;
  } else {
    // An object without the component carries no flag, so the queue itself is searched.
    for (const ObjRef& r : instances_) queued = queued || r.get() == &object;
  }
  if (queued) return;
  // Back under the pool, so a cover returned from a bubble is no longer that bubble's child.
  if (object.transform().parent() != &transform()) object.transform().SetParent(&transform(), true);
  if (po) po->queued_ = true;
  instances_.emplace_back(&object);
}

void ObjectPool::Reset() {
  std::vector<PooledObject*> found;
  gameObject().GetComponentsInChildren(found, /*includeInactive=*/false);
  // The objects are gathered as references before the first return, since returning one switches
  // it off and may move it in the hierarchy being reset. A reference whose object is gone by its
  // turn is skipped.
  std::vector<ObjRef> objects;
  for (PooledObject* po : found) {
    if (&po->gameObject() != &gameObject()) objects.emplace_back(&po->gameObject());
  }
  for (ObjRef& ref : objects) {
    GameObject* o = ref.get();
    if (!o) continue;
    auto* po = o->GetComponent<PooledObject>();
    ObjectPool* owner = po && po->Pool ? po->Pool.get() : this;
    owner->ReturnObject(*o);
  }
}

bool ObjectPool::ReturnToPool(GameObject& object) {
  auto* po = object.GetComponent<PooledObject>();
  if (!po || !po->Pool) return false;
  po->Pool->ReturnObject(object);
  return true;
}

void AutoKillPooled::Start() { pooledObject_ = gameObject().GetComponent<PooledObject>(); }

// A reused object starts its wait from zero, so time left over from its previous use cannot
// shorten it. With Delay 2 and frames of 0.5 s it goes back on the fourth update.
void AutoKillPooled::OnEnable() { accTime_ = 0; }

void AutoKillPooled::Update() {
  accTime_ += world().time.deltaTime;
  if (accTime_ < Delay) return;
  accTime_ = 0;
  if (pooledObject_ && pooledObject_->Pool) {
    pooledObject_->Pool->ReturnObject(gameObject());
  } else {
    gameObject().SetActive(false);  // not from a pool: just switch it off
  }
}

}  // namespace bg
