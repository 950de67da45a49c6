#pragma once
// What the economy screens ask of the two paid-for services: the store (coin packs) and the ad
// network (rewarded videos, interstitials). Both are outside services that may be absent: with
// no store controller the shop shows its designed prices and its buttons do nothing; with no ad
// network no rewarded video is ever loaded and the callers show their "could not load" alert.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/signal.h"

namespace bg {

class PurchaseService {
 public:
  virtual ~PurchaseService() = default;
  // The running service, or null.
  static PurchaseService* Instance() { return instance_; }
  static void SetInstance(PurchaseService* service) { instance_ = service; }

  // Whether the store is connected (its controller exists).
  virtual bool HasController() const = 0;
  // The localised price of a product, when the catalogue has it.
  virtual std::optional<std::string> LocalizedPrice(std::string_view storeId) const = 0;
  virtual void InitiatePurchase(std::string_view storeId) = 0;

  // The outcome of a purchase for the open coin shop to show (it closes its loading overlay and
  // alerts with the text). Nobody listens while no shop is open: nothing is shown then.
  Signal<const std::string&> ShopMessage;

 private:
  static inline PurchaseService* instance_ = nullptr;
};

class AdManager {
 public:
  virtual ~AdManager() = default;
  static AdManager* Instance() { return instance_; }
  static void SetInstance(AdManager* manager) { instance_ = manager; }

  // The pending rewarded-ad prize: 1 coins, 2 extra shots, 3 one life, 4 spin wait, 5 daily slot.
  virtual void SetRewardNumber(int number) = 0;
  virtual bool IsRewardedAdLoaded() const = 0;
  virtual void ShowVideoAd() = 0;
  virtual void LoadInterstititalAd() = 0;
  virtual void ShowInterstitialAd() = 0;

  // No network means no video is ever loaded.
  static bool RewardedAdLoaded() { return instance_ && instance_->IsRewardedAdLoaded(); }

 private:
  static inline AdManager* instance_ = nullptr;
};

}  // namespace bg
