#pragma once
// The fixed UI of a level: the score bar with its three stars, the goal counters, the booster
// bar, and two small pieces the popups use (a goal icon with its amount, a goal result with a
// tick or a cross).

#include <array>
#include <functional>
#include <vector>

#include "level/bubble_types.h"
#include "level/event_manager.h"
#include "level/events.h"
#include "level/level_goal.h"
#include "platform/core/component.h"
#include "platform/core/wiring.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"
#include "platform/ui/graphic.h"

namespace bg {

class GameScreen;
class MoveToTargetAnimation;
class PlayerBubbles;
class ObjectPool;
struct GameConfiguration;
struct LevelInfo;

class ScoreStarWidget : public Component {
 public:
  Ref<bg::Image> Image;
  Sprite OnSprite, OffSprite;
  void Activate();
  void Deactivate();
  bool isOn() const { return on_; }

 protected:
  void Awake() override { Deactivate(); }

 private:
  bool on_ = false;
};

class ScoreWidget : public Component {
 public:
  Ref<Text> scoreText;
  Ref<Image> progressBarImage;  // filled horizontally
  Ref<ScoreStarWidget> star1Image, star2Image, star3Image;
  ObjRef star1Particles, star2Particles, star3Particles;
  int star1 = 0, star2 = 0, star3 = 0;
  bool star1Achieved = false, star2Achieved = false, star3Achieved = false;
  // Flies a star to each star the score reaches (optional).
  Ref<MoveToTargetAnimation> moveToTargetAnimation;
  // Width of the bar in canvas units; the stars are placed along it.
  float barWidth = 330;
  static constexpr float kStarWidth = 34;  // a star marker, canvas units

  // Where the three markers' centres sit along a bar of `width`, from its centre: each at its
  // threshold's share of the third, but the whole marker on the bar (star 3 ends it) and never
  // closer to the next one than a marker's width (close or equal thresholds push the lower stars
  // left, and they stay on the bar).
  static std::array<float, 3> StarOffsets(int score1, int score2, int score3, float width,
                                          float starWidth = kStarWidth);

  void Fill(int score1, int score2, int score3);
  void UpdateProgressBar(int score);
  int GetProgressValue(int value) const { return star3 == 0 ? 0 : value * 100 / star3; }
};

class GameUi : public Component {
 public:
  Ref<bg::ScoreWidget> ScoreWidget;
  void UpdateScore(int score) {
    if (auto* w = ScoreWidget.get()) w->UpdateProgressBar(score);
  }

 protected:
  void Start() override { Wired(ScoreWidget, "GameUi.ScoreWidget"); }
};

// One goal counter of the level: an icon, the amount still to collect, a tick when reached.
class LevelGoalWidget : public Component {
 public:
  Ref<bg::Image> Image;
  ObjRef TickImage;
  Ref<bg::Text> Text;
  int remaining() const { return remaining_; }

 protected:
  void Count(int amount);
  void Show();
  int remaining_ = 0;
};

class CollectBubblesGoalWidget : public LevelGoalWidget, public IEventListener<BubblesCollectedEvent> {
 public:
  ColorBubbleType colorBubbleType = ColorBubbleType::Black;
  void Initialize(ColorBubbleType type, int amount);
  void HandleEvent(const BubblesCollectedEvent& evt) override;

 protected:
  void Start() override { EventManager::RegisterListener<BubblesCollectedEvent>(this); }
  void OnDestroy() override { EventManager::UnregisterListener<BubblesCollectedEvent>(this); }
};

class CollectCollectablesGoalWidget : public LevelGoalWidget,
                                      public IEventListener<CollectablesCollectedEvent> {
 public:
  CollectableBubbleType collectableType = CollectableBubbleType::Fish;
  void Initialize(CollectableBubbleType type, int amount);
  void HandleEvent(const CollectablesCollectedEvent& evt) override;

 protected:
  void Start() override { EventManager::RegisterListener<CollectablesCollectedEvent>(this); }
  void OnDestroy() override { EventManager::UnregisterListener<CollectablesCollectedEvent>(this); }
};

class CollectLeavesGoalWidget : public LevelGoalWidget, public IEventListener<LeavesCollectedEvent> {
 public:
  void Initialize(int amount);
  void HandleEvent(const LeavesCollectedEvent& evt) override;

 protected:
  void Start() override { EventManager::RegisterListener<LeavesCollectedEvent>(this); }
  void OnDestroy() override { EventManager::UnregisterListener<LeavesCollectedEvent>(this); }
};

class LevelGoalsWidget : public Component {
 public:
  // Builders of the three counter kinds, each making its object under the given parent.
  using GoalTemplate = std::function<GameObject&(World&, Transform*)>;
  GoalTemplate CollectBubblesGoalTemplate, CollectCollectablesGoalTemplate, CollectLeavesGoalTemplate;
  std::vector<Sprite> BubbleSprites;       // by ColorBubbleType
  std::vector<Sprite> CollectableSprites;  // by CollectableBubbleType
  Sprite LeafSprite;
  std::vector<ObjRef> goalWidgets;

  // One counter per goal, in goal order. A random-colour goal learns its colour here, from the
  // level's random colour order (and writes it into the goal).
  void Initialize(std::vector<std::unique_ptr<LevelGoal>>& goals,
                  const std::vector<Ref<ObjectPool>>& randomizedBubblePools);
  void Reset();
  // Lays the counters out side by side, centred, `spacing` apart; more counters than fit in
  // `maxWidth` (when set) are packed closer to stay inside it.
  float spacing = 96;
  float maxWidth = 0;
};

class InGameBoosterButton : public Component {
 public:
  PurchasableBoosterBubbleType boosterBubbleType = PurchasableBoosterBubbleType::SuperAim;
  ObjRef normalBackgroundImage, lockedBackgroundImage, boosterImage, moreImage, amountImage;
  Ref<Text> amountText;
  Ref<bg::GameScreen> gameScreen;
  Ref<bg::PlayerBubbles> playerBubbles;
  bool isAvailable = false;

  void Initialize(GameScreen* screen, PlayerBubbles* bubbles, const Sprite& boosterSprite, int amount,
                  bool available);
  void OnButtonPressed();
  void UpdateAmount(int newAmount);
  // Uses one of the stock now (a booster chosen before the level): the field takes it, then it
  // leaves the stock. False, with the stock untouched, when the field cannot take it now or
  // the stock is empty.
  bool UseFromStock();

 private:
  void ShowAmount(int amount);
  Connection returned_;  // a booster of this button's kind the field gave back
};

class InGameBoostersWidget : public Component {
 public:
  Ref<bg::GameScreen> gameScreen;
  std::vector<Sprite> boosterSprites;  // five, by PurchasableBoosterBubbleType
  std::vector<Ref<InGameBoosterButton>> buttons;

  void Initialize(const GameConfiguration& gameConfig, const LevelInfo& levelInfo);

 protected:
  void Start() override { Wired(gameScreen, "InGameBoostersWidget.gameScreen"); }
};

// A goal icon and its amount (start and goals popups).
class GoalItem : public Component {
 public:
  Ref<Image> bubbleImage;
  Ref<Text> amountText;
  void Initialize(const Sprite& sprite, int amount);
};

// One goal's result on the win and lose popups.
class EndGameGoalWidget : public Component {
 public:
  Ref<bg::Image> Image;
  ObjRef TickImage, CrossImage;
  void Initialize(bool completed, const LevelGoalWidget* widget);
};

}  // namespace bg
