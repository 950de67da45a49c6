#pragma once
// What the economy screens ask of the two paid-for services: the store (coin packs) and the ad
// network (rewarded videos, interstitials: AdManager). Both are outside services that may be absent: with
// no store controller the shop shows its designed prices and its buttons do nothing; with no ad
// network no rewarded video is ever loaded and the callers show their "could not load" alert.

#include <optional>
#include <string>
#include <string_view>

#include "economy/ad_manager.h"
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

  // The end of a purchase for the open coin shop (it closes its loading overlay and alerts with
  // the text; an empty text, a cancel, closes it quietly). Every way a purchase ends says so
  // here. Nobody listens while no shop is open: nothing is shown then.
  Signal<const std::string&> ShopMessage;

 private:
  static inline PurchaseService* instance_ = nullptr;
};

}  // namespace bg
