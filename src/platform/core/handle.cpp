/*
 * Hands out ids for scene objects from one table of slots and reuses freed slots; Get tells a live
 * object from a destroyed one by comparing generations.
 */
#include "platform/core/handle.h"

namespace bg {

std::vector<ObjectRegistry::Slot>& ObjectRegistry::Slots() {
  static std::vector<Slot> slots(1);  // slot 0 stays empty so a zero id is never valid
  return slots;
}

std::vector<uint32_t>& ObjectRegistry::FreeList() {
  static std::vector<uint32_t> free;
  return free;
}

ObjectId ObjectRegistry::Add(GameObject* object) {
  auto& slots = Slots();
  auto& free = FreeList();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[index].object = object;
  return {index, slots[index].generation};
}

void ObjectRegistry::Remove(ObjectId id) {
  auto& slots = Slots();
  if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) {
    return;
  }
  slots[id.index].object = nullptr;
  // Raised before the slot is reused: once {3, 1} is removed, the next object in slot 3 gets {3,
  // 2}, so the old id finds nothing and a second Remove with it returns early.
  ++slots[id.index].generation;
  FreeList().push_back(id.index);
}

GameObject* ObjectRegistry::Get(ObjectId id) {
  auto& slots = Slots();
  if (id.index == 0 || id.index >= slots.size()) return nullptr;
  const Slot& s = slots[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

size_t ObjectRegistry::LiveCount() { return Slots().size() - 1 - FreeList().size(); }

}  // namespace bg
