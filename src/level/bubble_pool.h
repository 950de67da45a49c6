#pragma once
// The pools of the game screen, grouped by kind. Each list is indexed by the numeric value of
// its kind (the CoverType lists keep an unused entry 0 for None).

#include <vector>

#include "level/bubble_types.h"
#include "level/object_pool.h"
#include "platform/core/component.h"

namespace bg {

namespace pool_detail {
template <class E>
ObjectPool* At(const std::vector<Ref<ObjectPool>>& pools, E type) {
  auto i = static_cast<size_t>(static_cast<int>(type));
  return static_cast<int>(type) >= 0 && i < pools.size() ? pools[i].get() : nullptr;
}
}  // namespace pool_detail

class BubblePool : public Component {
 public:
  std::vector<Ref<ObjectPool>> ColorBubblePools;        // by ColorBubbleType
  std::vector<Ref<ObjectPool>> BoosterBubblePools;      // by BoosterBubbleType
  std::vector<Ref<ObjectPool>> BlockerBubblePools;      // by BlockerBubbleType
  std::vector<Ref<ObjectPool>> CollectableBubblePools;  // by CollectableBubbleType
  std::vector<Ref<ObjectPool>> CoverPools;              // by CoverType (entry 0 unused)
  std::vector<Ref<ObjectPool>> PurchasableBoosterBubblePools;  // by PurchasableBoosterBubbleType
  Ref<ObjectPool> EnergyBubblePool;
  Ref<ObjectPool> LeafPool;

  // The entry at the value, or null when the list has none there.
  ObjectPool* GetColorBubblePool(ColorBubbleType t) const { return pool_detail::At(ColorBubblePools, t); }
  ObjectPool* GetBoosterBubblePool(BoosterBubbleType t) const { return pool_detail::At(BoosterBubblePools, t); }
  ObjectPool* GetBlockerBubblePool(BlockerBubbleType t) const { return pool_detail::At(BlockerBubblePools, t); }
  ObjectPool* GetCollectableBubblePool(CollectableBubbleType t) const {
    return pool_detail::At(CollectableBubblePools, t);
  }
  ObjectPool* GetCoverPool(CoverType t) const { return pool_detail::At(CoverPools, t); }
  ObjectPool* GetPurchasableBoosterBubblePool(PurchasableBoosterBubbleType t) const {
    return pool_detail::At(PurchasableBoosterBubblePools, t);
  }
};

class FxPool : public Component {
 public:
  std::vector<Ref<ObjectPool>> ColorBubbleParticlePools;        // by ColorBubbleType
  std::vector<Ref<ObjectPool>> BlockerBubbleParticlePools;      // by BlockerBubbleType
  std::vector<Ref<ObjectPool>> BoosterBubbleParticlePools;      // by BoosterBubbleType
  std::vector<Ref<ObjectPool>> CollectableBubbleParticlePools;  // by CollectableBubbleType
  std::vector<Ref<ObjectPool>> CoverParticlePools;              // by CoverType (entry 0 unused)
  Ref<ObjectPool> LeafParticlePool;
  Ref<ObjectPool> EnergyBubblePool;  // the energy bubble's effect

  ObjectPool* GetColorBubbleParticlePool(ColorBubbleType t) const {
    return pool_detail::At(ColorBubbleParticlePools, t);
  }
  ObjectPool* GetBlockerBubbleParticlePool(BlockerBubbleType t) const {
    return pool_detail::At(BlockerBubbleParticlePools, t);
  }
  ObjectPool* GetBoosterBubbleParticlePool(BoosterBubbleType t) const {
    return pool_detail::At(BoosterBubbleParticlePools, t);
  }
  ObjectPool* GetCollectableBubbleParticlePool(CollectableBubbleType t) const {
    return pool_detail::At(CollectableBubbleParticlePools, t);
  }
  ObjectPool* GetCoverParticlePool(CoverType t) const { return pool_detail::At(CoverParticlePools, t); }
};

}  // namespace bg
