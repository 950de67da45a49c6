#pragma once
// The game scene: the play field of the play loop with everything a player sees around it:
// the level's background, the score bar with its stars, the goal counters, the pause button,
// the booster bar, the shooter with the fox, the energy orb and the swap icon, floating scores,
// praise banners, the level-complete banner, the popups, sound and music.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "play/play_scene.h"

namespace bg {

class World;
class BaseScreen;
class GameScreen;
class GameUi;
class LevelGoalsWidget;
class InGameBoostersWidget;
class CheckForFreeLives;

inline constexpr const char* kGameSceneName = "game";

// Registers the popup templates (once; a level's popups leave to `leaveScene`) and the "game"
// scene, and reports the game's state over the automation channel ("popups" and "game").
void RegisterGameScene(World& world, const std::string& leaveScene = kGameSceneName);
// The scene's parts, for tests that drive it headless.
struct GameScene {
  PlayScene play;
  GameScreen* screen = nullptr;
  GameUi* gameUi = nullptr;
  LevelGoalsWidget* goals = nullptr;
  InGameBoostersWidget* boosters = nullptr;
  CheckForFreeLives* lives = nullptr;
};
// Builds the scene now (the scene builder registered above); the screen starts the level on
// the first frame.
GameScene BuildGameSceneParts(World& world);
void BuildGameScene(World& world);
// The game scene plays the level chosen on the map ("last_selected_level"). Told this before it
// is built, the next game scene plays the player's next level instead (opened by name from the
// command line, and in tests); the request is used by that one build.
void SetGameSceneOpensNextLevel(bool opensNextLevel);
// The player's next level, or the last shipped level once every level is won.
int LevelToOpen();

// Where the level's HUD and the top of its field sit on screen, in pixels from the lower left.
struct HudLayout {
  Vec2 screen;                  // the screen's size
  Rect topBar, pause;
  std::vector<Rect> goalIcons;  // one per goal counter shown
  std::vector<Rect> stars;      // the score bar's star markers as drawn, star 1 first
  Rect scoreBar;                // the bar they stand on
  Rect fox, nextBubble;         // the fox's body; the bubble waiting beside it (empty if none)
  Rect boosterBar, shotsBadge;  // along the bottom; the shots counter under the shooter
  // The top edge of the field's highest piece: the top row's bubbles and the leaves above it;
  // and the lower edge of the top row's bubbles (-1 when the field is empty). A level taller
  // than the view starts with its top row wholly out of sight, above the screen or under the bar.
  float fieldTop = -1, topRowBottom = -1;
};
HudLayout MeasureHud(const GameScene& scene);
// What a player could not trust in a layout, one line each; empty when it is sound: the top
// bar off screen or over a top row on screen (or its leaves), the pause button over a goal, the fox over the next bubble,
// two star markers closer than a marker's width, a star marker past an end of its bar.
std::vector<std::string> LayoutFaults(const HudLayout& layout);

// Every control of a screen inside the safe area, and of each popup: the screen's own buttons
// as they stand, then each registered popup ("Popups/...") opened on the screen in turn, let
// open, measured and closed again. One line per control outside ("Popups/ChestPopup: CloseButton
// 18 units past the right edge"). `run(seconds)` moves the world on.
std::vector<std::string> SafeAreaFaults(BaseScreen& screen, const std::function<void(double)>& run);

}  // namespace bg
