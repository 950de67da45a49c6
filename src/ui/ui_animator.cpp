#include "ui/ui_animator.h"

#include "platform/core/game_object.h"

namespace bg {

void UiAnimator::Play(std::string_view state) {
  auto it = States.find(state);
  if (it == States.end()) return;  // an animation a controller lacks skips only the visual step
  current_ = std::string(state);
  if (it->second) it->second(gameObject());
}

void UiAnimator::Start() {
  current_ = "Default";
  if (DefaultState) DefaultState(gameObject());
}

}  // namespace bg
