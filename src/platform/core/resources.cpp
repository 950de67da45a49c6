/*
 * Keeps a process-wide map from path to builder function; Instantiate looks a path up and runs its
 * builder inside a build scope, and registering a path again replaces its builder.
 */
#include "platform/core/resources.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bg {

std::unordered_map<std::string, TemplateBuilder>& Resources::Templates() {
  static std::unordered_map<std::string, TemplateBuilder> templates;
  return templates;
}

void Resources::RegisterTemplate(std::string path, TemplateBuilder builder) {
  Templates()[std::move(path)] = std::move(builder);
}

bool Resources::HasTemplate(std::string_view path) {
  return Templates().count(std::string(path)) != 0;
}

GameObject* Resources::Instantiate(World& world, std::string_view path, Transform* parent) {
  auto it = Templates().find(std::string(path));
  if (it == Templates().end()) {
    Log::Error("no resource at '" + std::string(path) + "'");
    return nullptr;
  }
  // A copy, so the running builder stays alive even if it replaces or clears templates itself.
  TemplateBuilder builder = it->second;
  World::BuildScope scope(world);
  return &builder(world, parent);
}

void Resources::ClearTemplates() { Templates().clear(); }

std::vector<std::string> Resources::TemplatePaths(std::string_view prefix) {
  std::vector<std::string> paths;
  for (const auto& [path, builder] : Templates()) {
    if (std::string_view(path).substr(0, prefix.size()) == prefix) paths.push_back(path);
  }
  // The map has no defined order, so sorting makes the result repeatable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace bg
