/*
 * Passes a component's requests to its game object and that object's world, keeping just the
 * enabled flag itself. `gameObject_` is used without a null check, so the component must be
 * attached first.
 */
#include "platform/core/component.h"

#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace bg {

Transform& Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  // Stored before the world is told, so isActiveAndEnabled already gives the new answer during
  // that call.
  enabled_ = value;
  if (!gameObject_->activeInHierarchy() || !awoken_) return;  // hooks come with activation
  if (value) {
    gameObject_->world().ComponentBecameActive(*this);
  } else {
    gameObject_->world().ComponentBecameInactive(*this);
  }
}

RoutineId Component::StartRoutine(Routine routine) {
  return world().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { world().routines().Stop(id); }

void Component::StopAllRoutines() { world().routines().StopOwner(*this); }

}  // namespace bg
