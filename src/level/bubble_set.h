#pragma once
// An insertion-ordered set of bubble pointers: the "processed" and "matched" lists of the grid
// walks. Keeps the list order the walks rely on while answering "already in it?" in constant
// time, so a walk over a full grid stays linear.

#include <cstdint>
#include <vector>

namespace bg {

template <class T>
class PtrSet {
 public:
  PtrSet() { slots_.assign(64, nullptr); }

  bool Contains(const T* p) const {
    if (!p) return hasNull_;
    for (size_t i = Hash(p);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == p) return true;
      if (!slots_[i]) return false;
    }
  }
  // Appends p unless already present; returns whether it was added.
  bool Add(T* p) {
    if (!p) {
      if (hasNull_) return false;
      hasNull_ = true;
      items_.push_back(p);
      return true;
    }
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    if (!Insert(p)) return false;
    items_.push_back(p);
    return true;
  }
  // Room for n members without regrowing.
  void Reserve(size_t n) {
    size_t want = slots_.size();
    while (want < n * 2) want *= 2;
    if (want == slots_.size()) return;
    std::vector<T*> old;
    old.swap(slots_);
    slots_.assign(want, nullptr);
    count_ = 0;
    for (T* p : old) {
      if (p) Insert(p);
    }
    items_.reserve(n);
  }
  void Clear() {
    items_.clear();
    slots_.assign(slots_.size(), nullptr);
    count_ = 0;
    hasNull_ = false;
  }
  const std::vector<T*>& items() const { return items_; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

 private:
  size_t Hash(const T* p) const {
    auto v = reinterpret_cast<uintptr_t>(p);
    v ^= v >> 17;
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(v >> 20) & (slots_.size() - 1);
  }
  bool Insert(T* p) {
    for (size_t i = Hash(p);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == p) return false;
      if (!slots_[i]) {
        slots_[i] = p;
        ++count_;
        return true;
      }
    }
  }
  void Grow() {
    std::vector<T*> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, nullptr);
    count_ = 0;
    for (T* p : old) {
      if (p) Insert(p);
    }
  }

  std::vector<T*> items_;
  std::vector<T*> slots_;
  size_t count_ = 0;
  bool hasNull_ = false;
};

}  // namespace bg
