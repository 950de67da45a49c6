#pragma once
// A list of handlers called together (a button's onClick, a slider's onValueChanged), kept by
// id. It is a Signal underneath, with its rule: a handler removed while the event is being
// invoked is not called from then on; one added is first called by the next invoke.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/signal.h"

namespace bg {

template <class... Args>
class UiEvent {
 public:
  using Handler = std::function<void(Args...)>;
  int AddListener(Handler h) {
    handlers_.emplace_back(nextId_, signal_.Connect(std::move(h)));
    return nextId_++;
  }
  void RemoveListener(int id) {
    std::erase_if(handlers_, [id](const auto& e) { return e.first == id; });
  }
  void RemoveAllListeners() { handlers_.clear(); }
  size_t listenerCount() const { return handlers_.size(); }
  void Invoke(Args... args) const { signal_.Emit(args...); }

 private:
  mutable Signal<Args...> signal_;
  std::vector<std::pair<int, Connection>> handlers_;
  int nextId_ = 1;
};

}  // namespace bg
