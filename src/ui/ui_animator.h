#pragma once
// The animation controller of a code-built piece of UI (a popup, a button, a star): named states
// and triggers, each one a function that starts tweens on the object. The default state plays
// when the object first becomes active, which is how popups make their entrance.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace bg {

class UiAnimator : public Component {
 public:
  using Clip = std::function<void(GameObject&)>;

  Clip DefaultState;
  // States and triggers share one table: Play("Close") and SetTrigger("Pressed") both look here.
  std::map<std::string, Clip, std::less<>> States;

  void Play(std::string_view state);
  void SetTrigger(std::string_view trigger) { Play(trigger); }
  bool HasState(std::string_view state) const { return States.find(state) != States.end(); }
  // The last state played (the default state is "Default"); tests and the automation channel
  // read it.
  const std::string& currentState() const { return current_; }

 protected:
  void Start() override;

 private:
  std::string current_;
};

}  // namespace bg
