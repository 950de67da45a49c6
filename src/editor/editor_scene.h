#pragma once
// The level editor's scene: the level's grid at its real look with a palette of every tile
// (tap or drag to paint), rows and columns, undo and redo, the checker's faults in words and
// marked on their slots, a panel for the level's other fields, and the ways out: Try (the real
// game scene), Rate (the bot as the model player), Keep and "My levels", Share (a code and a
// link). Opened from the home scene's "Editor" button, `--scene editor` or `?scene=editor`.

#include <string>

namespace bg {

class World;
class LevelEditor;

inline constexpr const char* kEditorSceneName = "editor";

// Registers the scene; `homeScene` is where its back button goes, `gameScene` where Try plays.
void RegisterEditorScene(World& world, std::string homeScene, std::string gameScene);

// A share code for the editor to open when it next starts (`--level CODE`, `?level=CODE`); a
// damaged code is refused there with its message.
void OpenShareCodeInEditor(std::string code);

// The level being edited (it lives across scenes: Try comes back to it as it was).
LevelEditor& EditedLevel();

}  // namespace bg
