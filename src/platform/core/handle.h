#pragma once
// Handles to scene objects that read as empty once the object is destroyed.
// A handle is a slot index plus the generation the slot had when the handle was taken.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bg {

class GameObject;

struct ObjectId {
  uint32_t index = 0;  // 0 is never a live slot
  uint32_t generation = 0;
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr explicit operator bool() const { return index != 0; }
};

// Process-wide slot table shared by every World (tests create several in a row).
class ObjectRegistry {
 public:
  static ObjectId Add(GameObject* object);
  static void Remove(ObjectId id);
  static GameObject* Get(ObjectId id);
  static size_t LiveCount();

 private:
  struct Slot {
    GameObject* object = nullptr;
    uint32_t generation = 1;
  };
  static std::vector<Slot>& Slots();
  static std::vector<uint32_t>& FreeList();
};

}  // namespace bg
