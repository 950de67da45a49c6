#pragma once
// Named physics layers. Every scene object has a layer number (GameObject::layer); queries
// take a mask of layers so the aim can look for walls and bubbles only.
//
//   int mask = Layers::GetMask({"Wall", "Bubble"});
//   if (Layers::LayerToName(hit.layer) == "Wall") ...

#include <initializer_list>
#include <string_view>

namespace bg {

class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int kDefault = 0;
  static constexpr int kIgnoreRaycast = 1;
  static constexpr int kAllLayers = -1;
  // What queries look at unless told otherwise: everything but "Ignore Raycast".
  static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycast);

  // The layer number with this name, or -1 when no layer has it.
  static int NameToLayer(std::string_view name);
  // The name of a layer, or "" for an unnamed or out-of-range number.
  static std::string_view LayerToName(int layer);
  // The mask of the named layers. An unknown name adds nothing and is logged once, so a typo
  // shows up in the log instead of silently emptying the mask.
  static int GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace bg
