#pragma once
// The engine demo, drawn: glossy bubbles fall and bounce to rest, a button counts its presses
// (kept in the preferences store across runs) and drops a new wave, a label, a tween, an
// animator, a fill bar and a music switch. Its events go to the log ("demo: ...").

#include <string>

namespace bg {

class World;

// Registers the "demo" scene with the world.
void RegisterDemoScene(World& world);

// The preferences key of the press count.
inline constexpr const char* kDemoPressesKey = "demo_presses";
inline constexpr const char* kDemoMusicKey = "demo_music";

}  // namespace bg
