#pragma once
// A list of handlers called together (a button's onClick, a slider's onValueChanged).

#include <functional>
#include <utility>
#include <vector>

namespace bg {

template <class... Args>
class UiEvent {
 public:
  using Handler = std::function<void(Args...)>;
  int AddListener(Handler h) {
    handlers_.push_back({nextId_, std::move(h)});
    return nextId_++;
  }
  void RemoveListener(int id) { std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; }); }
  void RemoveAllListeners() { handlers_.clear(); }
  size_t listenerCount() const { return handlers_.size(); }
  // Handlers added or removed while invoking take effect from the next call.
  void Invoke(Args... args) const {
    std::vector<Entry> copy = handlers_;
    for (auto& e : copy) e.handler(args...);
  }

 private:
  struct Entry {
    int id;
    Handler handler;
  };
  std::vector<Entry> handlers_;
  int nextId_ = 1;
};

}  // namespace bg
