#pragma once
// Routines: step-by-step timed behaviour written as C++20 coroutines and owned by a component.
//
//   Routine Blink() {
//     co_await Wait(0.5f);      // resumes on the first frame at or after 0.5 s of game time
//     co_await NextFrame();     // resumes on the next frame
//     co_await EndOfFrame();    // resumes after this frame's rendering
//     co_await WaitUntil([&] { return done; });
//     co_await OtherRoutine();  // runs another routine to its end
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait; it ends when its owner's object is deactivated
// or destroyed, when stopped, or when it returns.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace bg {

using RoutineId = uint64_t;

struct WaitRequest {
  enum class Kind { None, Seconds, Realtime, Frame, EndOfFrame, Until, Child };
  Kind kind = Kind::None;
  double seconds = 0;
  std::function<bool()> condition;
  std::coroutine_handle<> child;
};

class Routine {
 public:
  struct promise_type {
    WaitRequest wait;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  // co_await on a routine runs it as a child of the awaiting one.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    void await_suspend(Handle parent) noexcept {
      parent.promise().wait = {WaitRequest::Kind::Child, 0, {}, child};
    }
    void await_resume() const noexcept {}
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

 private:
  Handle handle_;
};

namespace detail {
struct SimpleAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(request); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Game-time wait (follows the time scale).
inline detail::SimpleAwaiter Wait(double seconds) {
  return {{WaitRequest::Kind::Seconds, seconds, {}, {}}};
}
// Real-time wait (ignores the time scale), for screens shown while the game is paused.
inline detail::SimpleAwaiter WaitRealtime(double seconds) {
  return {{WaitRequest::Kind::Realtime, seconds, {}, {}}};
}
inline detail::SimpleAwaiter NextFrame() { return {{WaitRequest::Kind::Frame, 0, {}, {}}}; }
inline detail::SimpleAwaiter EndOfFrame() {
  return {{WaitRequest::Kind::EndOfFrame, 0, {}, {}}};
}
inline detail::SimpleAwaiter WaitUntil(std::function<bool()> condition) {
  return {{WaitRequest::Kind::Until, 0, std::move(condition), {}}};
}

}  // namespace bg
