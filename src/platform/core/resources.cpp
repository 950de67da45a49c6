/*
 * Maps paths to builder functions in one table shared by all worlds, and runs a builder to make
 * each new object tree.
 */
#include "platform/core/resources.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bg {

std::unordered_map<std::string, TemplateBuilder>& Resources::Templates() {
  static std::unordered_map<std::string, TemplateBuilder> templates;
  return templates;
}

void Resources::RegisterTemplate(std::string path, TemplateBuilder builder) {
  // Registering a path again replaces its builder.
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
  // A copy, so that a builder which registers or clears templates cannot destroy the function
  // being run.
  TemplateBuilder builder = it->second;
  // Must be open before the builder runs and stay open until the tree is complete.
  World::BuildScope scope(world);
  return &builder(world, parent);
}

void Resources::ClearTemplates() { Templates().clear(); }

}  // namespace bg
