#pragma once
// Scene changes with a fade to a colour: half the duration fading in, the scene load, half
// fading out. The fade lives on an overlay canvas kept across the load.

#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace bg {

class Transition : public Component {
 public:
  // Fades to fadeColor, loads the scene, fades back. While one change runs a second request is
  // ignored (logged): two loads racing would leave the second overlay behind.
  static void LoadLevel(World& world, const std::string& sceneName, float duration,
                        Color fadeColor);
  static bool IsRunning();

  // The "TransitionCanvas" object shared by the running change.
  static ObjRef canvasObject;
  ObjRef overlay;

 protected:
  void Awake() override;

 private:
  Routine RunFade(std::string sceneName, float duration, Color fadeColor);
};

// A scene-change button action: Scene, Duration and Color are scene data.
class ScreenTransition : public Component {
 public:
  std::string Scene = "<Insert scene name>";
  float Duration = 1;
  bg::Color Color = Color::Black();

  virtual void PerformTransition();
};

// Sends players who have not yet played past level 1 to a second target.
class FirstTimeSceneTransition : public ScreenTransition {
 public:
  std::string s = "<Insert scene name>";
  float d = 1;
  bg::Color c = Color::Black();

  void PerformTransition() override;
};

}  // namespace bg
