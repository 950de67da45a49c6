#pragma once
// What the game asks of an app store: register consumable products, get back a controller with
// the catalogue (localised price and title) and purchase start, hear of confirmed and failed
// purchases, and report a confirmed purchase as completed once its coins are safely credited.
// A confirmed purchase that was never reported completed is delivered again at the next start,
// as real stores do. Every notification reaches the listener on the frame thread, from Poll().

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bg {

// The store's reasons for a failed purchase, by their fixed values.
enum class PurchaseFailureReason {
  PurchasingUnavailable = 0,
  ExistingPurchasePending = 1,
  ProductUnavailable = 2,
  SignatureInvalid = 3,
  UserCancelled = 4,
  PaymentDeclined = 5,
  DuplicateTransaction = 6,
  Unknown = 7,
};

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };

struct StoreProduct {
  std::string id;
  std::string localizedPrice;  // "$0.99", "0,99 €"
  std::string localizedTitle;
};

// A purchase the store confirmed: the product and the store's token for this one purchase.
struct StorePurchase {
  std::string productId;
  std::string token;
};

class StoreController {
 public:
  virtual ~StoreController() = default;
  // The catalogue entry of a registered product, or null.
  virtual const StoreProduct* Product(std::string_view productId) const = 0;
  virtual void InitiatePurchase(std::string_view productId) = 0;
  // The purchase is credited: the store may forget it (it is not delivered again).
  virtual void ConfirmPendingPurchase(const StorePurchase& purchase) = 0;
};

class StoreListener {
 public:
  virtual ~StoreListener() = default;
  virtual void OnInitialized(StoreController& controller) = 0;
  virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
  // A confirmed purchase (also one delivered again after a restart).
  virtual void ProcessPurchase(const StorePurchase& purchase) = 0;
  // `product` is the catalogue entry (only the id is known for a product outside it).
  virtual void OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) = 0;
};

class StoreProvider {
 public:
  virtual ~StoreProvider() = default;
  // Registers the consumable products; the listener hears OnInitialized or OnInitializeFailed
  // from a later Poll, then every purchase still waiting for completion.
  virtual void Initialize(std::vector<std::string> consumableIds, StoreListener& listener) = 0;
  // Delivers what the store answered since the last call (the frame thread, once a frame).
  virtual void Poll() = 0;
};

}  // namespace bg
