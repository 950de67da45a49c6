#pragma once
// The automation channel: with a flag, tests and tools drive the real game. It reports the
// game's state as JSON and takes scripted taps and drags. Commands are text lines:
//
//   state                       the state (below)
//   find NAME                   the named objects only
//   tap X Y                     a press and release at a screen point
//   hit X Y                     what a press there reaches: the UI object on top, its handler
//   tapobj NAME                 a tap at the centre of the first active object of that name
//   drag X1 Y1 X2 Y2 [STEPS]    press, STEPS moves (default 8), release
//   press X Y | move X Y | release X Y
//   key back | key enter        Escape (the back key) or Enter, as the keyboard gives them
//   wait FRAMES                 the next command runs FRAMES frames later
//   screenshot FILE             writes the screen (the game area) as a PNG
//   windowshot FILE             writes the whole window, bars included (windowed backends)
//   quit
//
// Points are screen pixels with the origin at the top left of the game area (as on a page);
// reported rectangles use the same form: [x, y, width, height]. Every command gets exactly one
// reply line, a JSON object with "ok" (and "error" when it failed).
//
// State: {"scene", "frame", "time", "screen": {"width", "height"}, "popups": [paths],
//         "objects": [{"name", "path", "rect", "kind", "text"?, "interactable"?}], ...}
// Later parts of the game add their own fields (grid, shots, score, stock) with AddProvider.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace bg {

class World;

class Automation {
 public:
  using Provider = std::function<void(World&, nlohmann::json& state)>;
  // A named part of the state, filled in by the part of the game that owns it. "popups"
  // replaces the default empty list.
  static void AddProvider(std::string name, Provider provider);
  static void RemoveProvider(const std::string& name);

  explicit Automation(World& world) : world_(world) {}

  nlohmann::json State() const;
  // Runs one command now; replies at once (wait replies "ok" immediately too: use Submit for
  // waits that hold later commands back).
  std::string Execute(std::string_view line);

  // Queued use (the stdin channel): lines run in order, a wait holds the rest back.
  void Submit(std::string line) { pending_.push_back(std::move(line)); }
  // Call once per frame, before the frame runs; returns the replies ready now.
  std::vector<std::string> Poll();
  bool quitRequested() const { return quit_; }
  // Set by a windowed backend: writes the window's picture to a PNG file.
  std::function<bool(const std::string& file)> windowShot;
  bool busy() const { return !pending_.empty() || waitFrames_ > 0; }

  // The screen height used to turn top-left points into the game's bottom-left ones.
  float screenHeight() const;

 private:
  nlohmann::json Objects(const std::string* onlyName) const;
  World& world_;
  std::deque<std::string> pending_;
  int waitFrames_ = 0;
  bool quit_ = false;
};

}  // namespace bg
