#pragma once
// Templates and loadable resources by path ("Popups/WinPopup", "Prefabs/ColorBubble").
// A template is a builder function that assembles an object tree in code; text content
// ("Levels/7") is read from the content folder through the storage layer.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bg {

class GameObject;
class Transform;
class World;

using TemplateBuilder = std::function<GameObject&(World&, Transform* parent)>;

class Resources {
 public:
  static void RegisterTemplate(std::string path, TemplateBuilder builder);
  static bool HasTemplate(std::string_view path);
  // Builds a copy of the template (Awake / OnEnable run once the whole tree exists).
  // Returns nullptr, with a logged line, when no template has this path.
  static GameObject* Instantiate(World& world, std::string_view path, Transform* parent = nullptr);
  static void ClearTemplates();
  // The paths of the registered templates that start with `prefix`, sorted.
  static std::vector<std::string> TemplatePaths(std::string_view prefix);

 private:
  static std::unordered_map<std::string, TemplateBuilder>& Templates();
};

}  // namespace bg
