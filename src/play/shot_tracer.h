#pragma once
// Predicts a shot: the flight of a bubble step by step as the physics steps move it (the same
// arithmetic as Bubble's physics-step move and its bounce off the screen sides), the first
// grid bubble or the top boundary it touches, and the slot it then settles in. The level bot
// picks its shots with it; the scenario tests check that it agrees with the real flight.

#include <optional>
#include <vector>

#include "level/level.h"
#include "level/level_utils.h"
#include "platform/core/math.h"

namespace bg {

class World;

struct ShotTracer {
  // One grid bubble as the flight sees it.
  struct Circle {
    Vec2 center;
    float radius = 0;
    int row = 0;
    int column = 0;
    // Contacts that begin in the same physics step are delivered oldest collider first; lower
    // goes first here (equal orders: the deepest touch first).
    uint64_t order = 0;
  };

  struct Setup {
    Vec3 start;          // the shot's position when it leaves the shooter
    Vec2 direction;      // normalised here
    float speed = 14.f;  // world units per second
    float step = 0.02f;  // one physics step
    float leftX = 0, rightX = 0;  // world x of the screen's sides
    float shotWidth = 0;          // world width of the shot's sprite (the bounce test)
    float shotRadius = 0.5f;      // world radius of the shot's trigger
    // The top boundary: a box whose lower edge is at topY, spanning the field; `topSkin` is the
    // extra reach of a box shape in the physics engine.
    bool hasTop = false;
    float topY = 0;
    float topSkin = 0.01f;
    // When the top boundary and a bubble are touched in the same step, who is told first.
    bool topFirst = true;
    int maxSteps = 2000;
  };

  // The grid bubbles of one moment, kept sorted by height so each step looks only at the
  // bubbles within reach.
  class Field {
   public:
    Field() = default;
    explicit Field(std::vector<Circle> circles);
    const std::vector<Circle>& circles() const { return circles_; }
    float maxRadius() const { return maxRadius_; }

   private:
    std::vector<Circle> circles_;
    float maxRadius_ = 0;
  };

  enum class Hit { None, Bubble, Top };

  struct Result {
    Hit hit = Hit::None;
    int circle = -1;   // index (in the field's order) of the touched circle for Hit::Bubble
    Vec3 position;     // the shot's position in the step it stopped
    int steps = 0;     // physics steps flown
    int bounces = 0;   // side bounces on the way
  };

  static Result Trace(const Setup& setup, const Field& field);

  // Where a shot that stopped at `shotPosition` against the slot (row, column) settles: the
  // nearest free slot among that slot and its neighbours in rows 0 and below; the first of
  // equally near ones. Nothing when every candidate is taken or above the top row.
  static std::optional<EmptyTileInfo> ChooseLandingSlot(const Level& level, int row, int column,
                                                        ScreenLayoutInfo layout,
                                                        Vec2 shotPosition);
  // The same with the screen's middle height and the scroll offset given (the slot positions
  // of LevelUtils::CalculatePosition), for callers that try many landings on one grid.
  static std::optional<EmptyTileInfo> ChooseLandingSlot(const Level& level, int row, int column,
                                                        ScreenLayoutInfo layout, Vec2 shotPosition,
                                                        float screenMiddleY, float scrolledHeight);
  // The top-row column nearest to a shot that reached the top boundary; the later of equally
  // near columns. -1 for an empty row list.
  static int ChooseTopColumn(const std::vector<Vec2>& topRowPositions, Vec2 shotPosition);
};

}  // namespace bg
