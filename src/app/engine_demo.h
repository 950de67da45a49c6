#pragma once
// The engine demo: balls dropped under gravity onto a trigger, a pulsing banner, and a run
// counter kept across runs in the preferences store. Headless it prints what happens.

#include <functional>
#include <string>

namespace bg {

class World;

// Registers the "Demo" scene. `report` receives one line per event.
void RegisterEngineDemo(World& world, std::function<void(const std::string&)> report);

}  // namespace bg
