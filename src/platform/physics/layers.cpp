#include "platform/physics/layers.h"

#include <array>
#include <set>
#include <string>

#include "platform/core/log.h"

namespace bg {

namespace {
// The layers the game's scenes use. Numbers are only meaningful inside one run; scenes
// refer to layers by name.
constexpr std::array<std::string_view, Layers::kCount> kNames = {
    "Default", "Ignore Raycast", "UI", "Wall", "Bubble",
};
}  // namespace

int Layers::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i) {
    if (kNames[static_cast<size_t>(i)] == name) return i;
  }
  return -1;
}

std::string_view Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= kCount) return {};
  return kNames[static_cast<size_t>(layer)];
}

int Layers::GetMask(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  for (std::string_view name : names) {
    int layer = NameToLayer(name);
    if (layer < 0) {
      static std::set<std::string, std::less<>> warned;
      if (warned.insert(std::string(name)).second) {
        Log::Warning("no physics layer named '" + std::string(name) + "'");
      }
      continue;
    }
    mask |= 1u << layer;
  }
  return static_cast<int>(mask);
}

}  // namespace bg
