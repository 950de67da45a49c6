#pragma once
// The one place the game's reports reach the two analytics collectors: the services' signals
// (rewards, advertisements), each screen's reports and the play field's level attempts. Each
// event carries what happened and the level it happened on, so both collectors hear the same.

namespace bg {

class BaseScreen;
class GameObject;
class PlayField;

// Adds AnalyticsManager and FirebaseManager to `services` (once) and connects the services'
// signals.
void AddAnalytics(GameObject& services);

// Connects `screen`'s reports, and the attempts of the level's `field` when there is one, for as
// long as the screen lives. Called once by each scene builder.
void ConnectAnalytics(BaseScreen& screen, PlayField* field = nullptr);

}  // namespace bg
