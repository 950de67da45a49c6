#pragma once
// The process-wide services, made once with the first scene and kept across every scene
// change: the tuning record every scene shares, the player record's owner, the reward system
// with its alerts and the process-wide events. Later services (advertisements, the store,
// accounts, analytics) join them here, so that a scene
// builder only asks for them and never makes a second one.

#include <memory>

namespace bg {

class World;
class GameObject;
struct GameConfiguration;

// Makes the "AppServices" object the first time (a second call returns the same one).
GameObject& EnsureGameServices(World& world);
// What the checks read of the services (balance, test advertisement, store sheet, login);
// registered once per process with the scenes.
void RegisterServiceAutomation();
// The shared tuning record (read from content once), made with the services.
std::shared_ptr<GameConfiguration> SharedConfiguration(World& world);

}  // namespace bg
