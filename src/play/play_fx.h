#pragma once
// Small shared steps of the play loop's visuals and sounds: animator triggers and states on
// objects that may have no animator (headless, or a template without one), and sound effects
// by clip name. A missing animator or sound system skips only that step.

#include <string>
#include <string_view>

#include "platform/core/signal.h"

namespace bg {

class GameObject;

struct PlayFx {
  // Sets the trigger on the object's animator when the object is active and has one.
  static void Trigger(GameObject* object, std::string_view trigger);
  // The first animator among the object's children (the object itself excluded) that is on.
  static void TriggerInChildren(GameObject* object, std::string_view trigger);
  // Jumps the object's animator to a state, when it has one.
  static void PlayState(GameObject* object, std::string_view state);

  // Asks for a sound effect by clip name ("Bubble", "Explode", "Stone"...). The play loop only
  // asks: the scene that shows it connects its sound player to SoundRequested (once), and
  // tests and tools listen there too. With nobody connected the request is dropped.
  static void PlaySound(std::string_view name);
  static Signal<std::string_view>& SoundRequested();
};

}  // namespace bg
