#pragma once
// Assembles the play loop of the game scene without any window: the camera, the side walls
// and the top boundary, the game screen with its pools, the play logic, scrolling, the
// player's queue with its pivots, orb and swap icon, the shooter and the touch dispatcher.
// Tests, the level bot and the benchmark build it on the headless backend; the game scene
// adds its widgets and popups around the same objects.

#include <cstdint>
#include <memory>

#include "level/game_configuration.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace bg {

class World;
class Camera;
class PlayField;
class GameLogic;
class GameScroll;
class PlayerBubbles;
class Shooter;
class InputDetector;
class TopBound;
class BubbleDestroyAnimation;
class DataManager;
class ParticleField;
class ReplayRecorder;

// Keeps an object at a point of the screen (fractions of its width and height) plus a world
// offset, whatever the camera's size: the pivots, the orb and the walls follow the camera a
// level sets up.
class ScreenAnchor final : public Component {
 public:
  Vec2 ScreenFraction{0.5f, 0.5f};
  Vec2 WorldOffset;
  // Places the object now; later frames place it again only when the camera changed.
  void Apply();

 protected:
  void OnEnable() override { Apply(); }
  void LateUpdate() override;

 private:
  Ref<Camera> camera_;
  float lastSize_ = -1;
  Vec3 lastCamera_;
  int lastWidth_ = 0, lastHeight_ = 0;
  float lastInsetTop_ = 0, lastInsetBottom_ = 0;
};

struct PlayScene {
  // Everything below lives as long as the world (or until the scene is unloaded).
  World* world = nullptr;
  Camera* camera = nullptr;
  PlayField* field = nullptr;
  GameLogic* logic = nullptr;
  GameScroll* scroll = nullptr;
  PlayerBubbles* bubbles = nullptr;
  Shooter* shooter = nullptr;
  InputDetector* input = nullptr;
  TopBound* top = nullptr;
  BubbleDestroyAnimation* praise = nullptr;
  ParticleField* particles = nullptr;  // pops, blasts and the shot's trail
  DataManager* data = nullptr;
  ReplayRecorder* recorder = nullptr;  // with a replay folder set (the game's --record-replay)
  std::shared_ptr<GameConfiguration> config;

  // Where the pieces sit: the primary pivot at 13 % of the screen height; the others relative
  // to it, in world units.
  static constexpr float PivotHeightFraction = 0.13f;
  static constexpr Vec2 SecondaryOffset{-2.4f, -0.35f};
  static constexpr Vec2 SwapIconOffset{-1.2f, -0.75f};
  static constexpr Vec2 EnergyOrbOffset{2.6f, -0.35f};

  // Builds the objects. `withDataManager` also makes the player record's owner (the win
  // advances the next level through it); `config` is the tuning record (loaded from content
  // when null).
  static PlayScene Build(World& world, std::shared_ptr<GameConfiguration> config = nullptr,
                         bool withDataManager = true);

  // As under the game's bars: the shooter's pieces at `shooterHeight` of the safe area's
  // height, the field's view ending at `topBarBottom` screen pixels up.
  void PlaceUnderBars(float shooterHeight, float topBarBottom);

  // Builds level n on the screen (measuring and warming the pools the first time; under the
  // bars its top row settles below the top bar, as the game screen does) and starts
  // it, as the goals popup does when it closes. False when the level cannot be loaded.
  bool StartLevel(int levelNumber);
};

}  // namespace bg
