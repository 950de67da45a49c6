// Object pools, the bubble factory and the random colour order.

#include <algorithm>
#include <gtest/gtest.h>

#include "level/bubble.h"
#include "level/bubble_factory.h"
#include "level/bubble_pool.h"
#include "level/bubble_templates.h"
#include "level/level.h"
#include "level/level_info.h"
#include "level/object_pool.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/storage/preferences.h"

namespace bg {
namespace {

// Follows pooled objects through their whole cycle: made from a template, queued inactive, handed
// out, and returned by hand, by Reset or by a timer. MakePool builds a bare pool without
// initializing it, so its queue starts empty and objects are made on demand unless the test calls
// Initialize. The BubbleFactoryTest cases put the factory on top of real bubble pools and an
// in-memory preference store. There a colour order is drawn or restored before the level, random
// tiles are resolved through it, and the colours to shoot are then narrowed to those on the grid.
ObjectPool& MakePool(World& w, const char* name, int initial = 0) {
  auto& pool = w.CreateObject(name).AddComponent<ObjectPool>();
  pool.InitialSize = initial;
  pool.Template = [](World& world, Transform* parent) -> GameObject& { return world.CreateObject("item", parent); };
  return pool;
}

TEST(ObjectPool, InitializeQueuesInactiveInstancesAndHandsThemOutOldestFirst) {
  HeadlessApp app;
  ObjectPool& pool = MakePool(app.world(), "pool", 3);
  pool.Initialize();
  EXPECT_EQ(pool.QueuedCount(), 3u);
  // Child 0 is the instance created first, so getting it back below proves the queue is first in,
  // first out.
  GameObject* first = &pool.transform().GetChild(0).gameObject();
  EXPECT_FALSE(first->activeSelf());
  GameObject* got = pool.GetObject();
  EXPECT_EQ(got, first);
  EXPECT_TRUE(got->activeInHierarchy());
  // The static ReturnToPool is given nothing but the object, so each instance has to carry a link
  // to its own pool.
  EXPECT_EQ(got->GetComponent<PooledObject>()->Pool.get(), &pool);
}

TEST(ObjectPool, ReturningTwiceQueuesOnce) {
  HeadlessApp app;
  ObjectPool& pool = MakePool(app.world(), "pool");
  GameObject* a = pool.GetObject();  // made on demand: the queue was empty
  pool.ReturnObject(*a);
  // If this queued the object again, the two GetObject calls below would hand one object to two
  // owners.
  pool.ReturnObject(*a);
  EXPECT_EQ(pool.QueuedCount(), 1u);
  GameObject* x = pool.GetObject();
  GameObject* y = pool.GetObject();
  EXPECT_EQ(x, a);
  EXPECT_NE(y, a);  // a new instance, not the same one twice
}

TEST(ObjectPool, ResetReturnsActiveInstancesFoundUnderThePool) {
  HeadlessApp app;
  World& w = app.world();
  ObjectPool& pool = MakePool(w, "pool", 1);
  pool.Initialize();
  GameObject* queued = pool.GetObject();
  pool.ReturnObject(*queued);
  // This is the instance just returned, while the next two calls find the queue empty and create
  // new ones. Reset can see two of the three, hence the final count of 2.
  GameObject* a = pool.GetObject();
  GameObject* b = pool.GetObject();
  GameObject* moved = pool.GetObject();
  moved->transform().SetParent(nullptr);  // moved elsewhere: Reset cannot see it
  pool.Reset();
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_TRUE(moved->activeSelf());
  EXPECT_EQ(pool.QueuedCount(), 2u);
}

TEST(ObjectPool, ResetSendsAnotherPoolsObjectHome) {
  HeadlessApp app;
  World& w = app.world();
  ObjectPool& bubbles = MakePool(w, "bubbles");
  ObjectPool& covers = MakePool(w, "covers");
  GameObject* bubble = bubbles.GetObject();
  GameObject* cover = covers.GetObject();
  // Hangs the cover below the bubble, and so inside the bubble pool's hierarchy, where Reset comes
  // across it although it belongs to another pool.
  cover->transform().SetParent(&bubble->transform());
  bubbles.Reset();
  EXPECT_EQ(bubbles.QueuedCount(), 1u);
  EXPECT_EQ(covers.QueuedCount(), 1u);  // never handed out as one of the bubbles
  // Being queued is not enough: the cover must also hang under its own pool again, or it would
  // stay attached to a bubble that gets reused.
  EXPECT_EQ(cover->transform().parent(), &covers.transform());
}

TEST(ObjectPool, AutoKillReturnsAfterItsDelay) {
  HeadlessApp app(0.1);
  ObjectPool& pool = MakePool(app.world(), "fx");
  // Replacing the template works because the pool has not created anything yet, so its first
  // object already has the timer.
  pool.Template = [](World& world, Transform* parent) -> GameObject& {
    GameObject& o = world.CreateObject("fx", parent);
    o.AddComponent<AutoKillPooled>().Delay = 0.5f;
    return o;
  };
  GameObject* fx = pool.GetObject();
  // 0.35 is short of the 0.5 delay, and the next run brings the total to 0.65, past it. After
  // reuse, 0.35 must again be too short, though a timer that kept counting would stand at 1.0.
  app.RunFor(0.35);
  EXPECT_TRUE(fx->activeSelf());
  app.RunFor(0.3);
  EXPECT_FALSE(fx->activeSelf());
  EXPECT_EQ(pool.QueuedCount(), 1u);
  EXPECT_EQ(pool.GetObject(), fx);
  app.RunFor(0.35);
  EXPECT_TRUE(fx->activeSelf());  // the delay starts over each time it is handed out
}

// Members are destroyed in reverse order, so the world in app_ goes before the preferences
// declared above it.
class BubbleFactoryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The store has to be in place before PreLevelInitialize, which looks there for a colour
    // order.
    Preferences::SetStore(&prefs_);
    auto pools = BubbleTemplates::BuildPools(app_.world(), nullptr, 0);
    bubblePool_ = pools.bubblePool;
    factory_ = &app_.world().CreateObject("BubbleFactory").AddComponent<BubbleFactory>();
    factory_->BubblePool = bubblePool_;
    info_.AvailableColors = {ColorBubbleType::Red, ColorBubbleType::Green, ColorBubbleType::Blue};
  }
  // Drops the global pointer before prefs_ is destroyed with the fixture.
  void TearDown() override { Preferences::SetStore(nullptr); }

  // Reads the order back from the raw keys. No stored count gives an empty list, and a missing
  // colour shows up as -1.
  std::vector<int> StoredOrder() {
    std::vector<int> out;
    int n = prefs_.GetInt("num_available_colors", -1);
    for (int i = 0; i < n; ++i) out.push_back(prefs_.GetInt("available_colors_" + std::to_string(i), -1));
    return out;
  }

  MemoryPreferences prefs_;
  HeadlessApp app_;
  BubblePool* bubblePool_ = nullptr;
  BubbleFactory* factory_ = nullptr;
  LevelInfo info_;
};

TEST_F(BubbleFactoryTest, DrawsAndStoresTheColourOrderWhenNoneIsStored) {
  // A fixed seed makes the shuffle the same on every run.
  app_.world().random.Seed(3);
  factory_->PreLevelInitialize(info_);
  std::vector<int> shuffled;
  // Read after the call: a fresh draw leaves the level's own list in the drawn order, and that
  // same order must be what was stored.
  for (auto c : info_.AvailableColors) shuffled.push_back(ToIndex(c));
  EXPECT_EQ(StoredOrder(), shuffled);
  ASSERT_EQ(factory_->RandomizedColorBubblePools.size(), 3u);
  EXPECT_EQ(factory_->RandomizedColorBubblePools[0].get(), bubblePool_->GetColorBubblePool(info_.AvailableColors[0]));
  // The first level warms up the pools of its colours.
  EXPECT_EQ(bubblePool_->GetColorBubblePool(info_.AvailableColors[0])->QueuedCount(), 30u);
}

TEST_F(BubbleFactoryTest, UsesAStoredOrderOfTheLevelsOwnColoursAndLeavesTheDefinitionAlone) {
  prefs_.SetInt("num_available_colors", 3);
  prefs_.SetInt("available_colors_0", ToIndex(ColorBubbleType::Blue));
  prefs_.SetInt("available_colors_1", ToIndex(ColorBubbleType::Red));
  prefs_.SetInt("available_colors_2", ToIndex(ColorBubbleType::Green));
  factory_->PreLevelInitialize(info_);
  // With a usable stored order the level's list keeps its sequence, and only the factory's
  // RandomizedColors follows the store.
  EXPECT_EQ(info_.AvailableColors, (std::vector{ColorBubbleType::Red, ColorBubbleType::Green, ColorBubbleType::Blue}));
  EXPECT_EQ(factory_->RandomizedColors,
            (std::vector{ColorBubbleType::Blue, ColorBubbleType::Red, ColorBubbleType::Green}));
}

TEST_F(BubbleFactoryTest, AnotherLevelsStoredOrderIsReplacedByOneOfThisLevel) {
  // Orders left by other levels: other colours, fewer of them, or one missing ("available_colors_1").
  const std::vector<std::vector<int>> others = {
      {ToIndex(ColorBubbleType::Yellow), ToIndex(ColorBubbleType::Black), ToIndex(ColorBubbleType::Pink)},
      {ToIndex(ColorBubbleType::Red), ToIndex(ColorBubbleType::Green)},
      {ToIndex(ColorBubbleType::Red), -1, ToIndex(ColorBubbleType::Blue)}};
  for (const auto& order : others) {
    // Clears what the previous round stored, since a leftover available_colors_1 would fill the
    // gap the third case depends on.
    prefs_.DeleteAll();
    prefs_.SetInt("num_available_colors", static_cast<int>(order.size()));
    for (size_t i = 0; i < order.size(); ++i) {
      // -1 stands for a key that is left out altogether, not for a stored value of -1.
      if (order[i] >= 0) prefs_.SetInt("available_colors_" + std::to_string(i), order[i]);
    }
    factory_->Reset();
    factory_->PreLevelInitialize(info_);
    std::vector<ColorBubbleType> dealt = factory_->RandomizedColors;
    // The new order is random, so only the set of colours can be checked. The expected list is in
    // the order of the enum values, which is how sort leaves it.
    std::sort(dealt.begin(), dealt.end());
    EXPECT_EQ(dealt, (std::vector{ColorBubbleType::Blue, ColorBubbleType::Green, ColorBubbleType::Red})) << order.size();
    EXPECT_EQ(StoredOrder().size(), 3u) << "the new order is stored for a restart";
  }
}

TEST_F(BubbleFactoryTest, ADamagedStoredOrderIsDrawnAgain) {
  // From the second round on, valid colour keys remain from the draw before, so the count alone
  // has to be enough to reject the order.
  for (int bad : {0, -3, 11}) {
    prefs_.SetInt("num_available_colors", bad);
    factory_->Reset();
    factory_->PreLevelInitialize(info_);
    EXPECT_EQ(factory_->RandomizedColors.size(), 3u) << bad;
  }
  prefs_.SetInt("num_available_colors", 1);
  prefs_.SetInt("available_colors_0", 42);  // no such colour
  factory_->Reset();
  factory_->PreLevelInitialize(info_);
  EXPECT_EQ(StoredOrder().size(), 3u);
}

TEST_F(BubbleFactoryTest, RandomTilesWrapAroundTheColourOrder) {
  prefs_.SetInt("num_available_colors", 3);
  prefs_.SetInt("available_colors_0", ToIndex(ColorBubbleType::Blue));
  prefs_.SetInt("available_colors_1", ToIndex(ColorBubbleType::Green));
  prefs_.SetInt("available_colors_2", ToIndex(ColorBubbleType::Red));
  factory_->PreLevelInitialize(info_);
  // Random5 has the zero-based index 4. With three colours that wraps to index 1, the stored
  // Green.
  RandomBubbleTileInfo random5(RandomBubbleType::Random5, CoverType::Cloud);  // 4 mod 3 = 1
  GameObject* o = factory_->CreateBubble(&random5);
  ASSERT_TRUE(o);
  auto* cb = o->GetComponent<ColorBubble>();
  EXPECT_EQ(cb->Type, ColorBubbleType::Green);
  EXPECT_EQ(cb->CoverType, CoverType::Cloud);
  EXPECT_EQ(o->transform().childCount(), 2);  // the cover is child 1
  EXPECT_EQ(factory_->RandomizedColor(4), ColorBubbleType::Green);
  TileInfo plain;
  // A plain TileInfo and a null pointer both mean an empty slot, so callers must expect null for
  // either.
  EXPECT_EQ(factory_->CreateBubble(&plain), nullptr);
  EXPECT_EQ(factory_->CreateBubble(nullptr), nullptr);
}

TEST_F(BubbleFactoryTest, ACoveredBubbleGivesItsCoverBackAndComesBackBare) {
  // No colour order drawn, so no pool is warmed up and the queue holds only what comes back.
  BubbleTileInfo iced(ColorBubbleType::Red, CoverType::Ice);
  GameObject* o = factory_->CreateBubble(&iced);
  ObjectPool* icePool = bubblePool_->GetCoverPool(CoverType::Ice);
  // Child 0 belongs to the bubble itself and the cover comes after it, so one child must be left
  // once the cover has gone home.
  GameObject* cover = &o->transform().GetChild(1).gameObject();
  // Returning the bubble must also send its cover to the ice pool. Otherwise the next plain red
  // bubble would come out of the queue still iced.
  ObjectPool::ReturnToPool(*o);
  EXPECT_EQ(icePool->QueuedCount(), 1u);
  EXPECT_EQ(cover->transform().parent(), &icePool->transform());
  EXPECT_EQ(o->transform().childCount(), 1);
  GameObject* again = factory_->CreateColorBubble(ColorBubbleType::Red);
  ASSERT_EQ(again, o);  // the pool hands the same object out again...
  EXPECT_EQ(again->GetComponent<ColorBubble>()->CoverType, CoverType::None);  // ...bare
}

TEST_F(BubbleFactoryTest, DealsOnlyColoursStillOnTheGrid) {
  factory_->PreLevelInitialize(info_);
  Level level(2, 3);
  BubbleTileInfo red(ColorBubbleType::Red, CoverType::None), blue(ColorBubbleType::Blue, CoverType::None);
  // The factory only creates the bubble. Its row and column and the grid slot are set here
  // together, because grid code relies on the two agreeing.
  auto put = [&](int r, int c, const TileInfo& t) {
    auto* b = factory_->CreateBubble(&t)->GetComponent<Bubble>();
    b->Row = r;
    b->Column = c;
    level.Tiles[static_cast<size_t>(r)][static_cast<size_t>(c)] = b;
    return b;
  };
  put(0, 0, blue);
  Bubble* lastRed = put(1, 1, red);
  put(0, 2, blue);
  factory_->PostLevelInitialize(level);
  // Two blue bubbles give one entry, and Green is absent although the level allows it, because no
  // green bubble is on the grid.
  EXPECT_EQ(factory_->ShootingColors, (std::vector{ColorBubbleType::Blue, ColorBubbleType::Red}));
  EXPECT_TRUE(factory_->IsPrimaryBubbleAvailableInLevel(level, ColorBubbleType::Red));
  // The slot is cleared before the bubble goes back, so the grid does not keep pointing at a
  // pooled object.
  level.Tiles[1][1] = nullptr;
  ObjectPool::ReturnToPool(lastRed->gameObject());
  // The list of colours is not updated by removing a bubble; this call works it out again from the
  // grid.
  factory_->PostLevelInitialize(level);
  EXPECT_EQ(factory_->ShootingColors, (std::vector{ColorBubbleType::Blue}));
  EXPECT_FALSE(factory_->IsSecondaryBubbleAvailableInLevel(level, ColorBubbleType::Red));
  // Repeated because the draw is random: if Red were still as likely as Blue, twenty draws would
  // miss it about once in a million runs.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(factory_->CreateRandomColorBubble()->GetComponent<ColorBubble>()->Type, ColorBubbleType::Blue);
  }
  // Goes back to the level's full list, Green included, whatever the grid holds.
  factory_->ResetAvailableShootingBubbles(info_);
  EXPECT_EQ(factory_->ShootingColors, info_.AvailableColors);
}

}  // namespace
}  // namespace bg
