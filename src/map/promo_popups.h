#pragma once
// The rating prompt, the cross-promotion button, the privacy consent popup and the offer popup.

#include <vector>

#include "level/game_configuration.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

// "Popups/RateUsPopup": yes sends the player to the game's store page and, a second later,
// gives the rating coins and closes; no hides the stars and closes a second later with nothing
// given, so the map keeps offering the prompt.
class RateUsPopup : public Popup {
 public:
  std::vector<ObjRef> stars;

  void OnYesButtonClicked();
  void OnNoButtonClicked();

  static constexpr float kCloseDelay = 1;

 protected:
  void Awake() override;

 private:
  Routine AdCoin();
  Routine StopStar();
};

// A button that opens the store page of the game we promote.
class CrossPromotionHandler : public Component {
 public:
  Ref<BaseScreen> screen;  // told of the click, for the analytics
  void OnCrossPromotionButtonClicked();
};

// "Popups/PrivacyPolicyPopup": the policy's summary from content, a link to the whole document
// (the popup stays open while it is read) and the agree button, the one way to accept.
class PrivacyPolicyPopup : public Popup {
 public:
  Ref<Text> summaryText;

  void OnAgreeButtonClicked();
  void OnPrivacyPolicy();

 protected:
  void Awake() override;
};

// "Popups/OfferPopup": the special offer, bought through the store like a coin pack (the pack
// of the tuning record marked "offer": coins and boosters credited once, in one write). Where
// the store has no such product, the popup says so and offers nothing to buy.
class OfferPopup : public Popup {
 public:
  const GameConfiguration* GameConfig = nullptr;  // the shared record when empty
  Ref<Text> priceText;
  ObjRef buyButton, priceTag, unavailableNote;

  void OnBuyButtonClicked();
  // The offer's pack, or null when the tuning record has none.
  const IapItem* Item() const;
  // Whether the store sells it (its catalogue has the product).
  bool IsOnSale() const;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Connection outcome_;
  bool waiting_ = false;  // a purchase is with the store
};

// No behaviour.
class ComboShop : public Component {};

}  // namespace bg
