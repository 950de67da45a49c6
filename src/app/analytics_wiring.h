#pragma once
// Connects the game's report hooks (rewards, the home scene's buttons, advertisements, store
// purchases) to the analytics services kept with the process-wide services.

namespace bg {

class GameObject;

// Adds AnalyticsManager and FirebaseManager to `services` (once) and connects the hooks.
void AddAnalytics(GameObject& services);

}  // namespace bg
