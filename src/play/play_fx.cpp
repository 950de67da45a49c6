/*
 * Turns the play loop's cues into animator triggers, animator states and sound requests. Each call
 * stands alone and ends quietly on a null object or a missing animator.
 */
#include "play/play_fx.h"

#include <string>

#include "platform/core/game_object.h"
#include "platform/render/animation.h"

namespace bg {

void PlayFx::Trigger(GameObject* object, std::string_view trigger) {
  if (!object || !object->activeInHierarchy()) return;
  if (auto* animator = object->GetComponent<Animator>()) animator->SetTrigger(std::string(trigger));
}

void PlayFx::TriggerInChildren(GameObject* object, std::string_view trigger) {
  if (!object) return;
  for (GameObject* child : object->children()) {
    if (auto* animator = child->GetComponentInChildren<Animator>()) {
      animator->SetTrigger(std::string(trigger));
      return;
    }
  }
}

void PlayFx::PlayState(GameObject* object, std::string_view state) {
  if (!object) return;
  if (auto* animator = object->GetComponent<Animator>()) animator->Play(std::string(state));
}

void PlayFx::PlaySound(std::string_view name) { SoundRequested().Emit(name); }

Signal<std::string_view>& PlayFx::SoundRequested() {
  // Made on the first call and shared by the whole process, so one connection hears the requests
  // of every world.
  static Signal<std::string_view> requested;
  return requested;
}

}  // namespace bg
