#pragma once
// What the test advertisement network and the test store look like: the full-screen test
// advertisement (marked as a test, with its countdown and close button) and the store sheet
// (the product, its price, buy and cancel). Both are drawn over every screen on a canvas of
// their own and last across scene changes.

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"

namespace bg {

class TestAdProvider;
class TestAdShowing;
class TestStore;
class TestStoreSheet;
class Text;

class TestServiceViews : public Component {
 public:
  // Either may be null (a platform network or store draws itself).
  TestAdProvider* ads = nullptr;
  TestStore* store = nullptr;

  // The objects on screen (empty while nothing is shown).
  GameObject* adView() const { return adView_.get(); }
  GameObject* sheetView() const { return sheetView_.get(); }

  // The advertisement on screen for the checks: {kind, secondsLeft, rewardEarned}, or null.
  nlohmann::json Report() const;

  // The close button of the advertisement, and buy / cancel of the sheet, as a tap does.
  void CloseAd();
  void Buy();
  void Cancel();

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ShowAd(TestAdShowing& showing);
  void ShowSheet(TestStoreSheet& sheet);
  GameObject& MakeCanvas(const char* name, int order);
  void Drop(ObjRef& view);

  Connection adShown_, sheetShown_, adEnded_, sheetEnded_;
  TestAdShowing* showing_ = nullptr;
  TestStoreSheet* sheet_ = nullptr;
  ObjRef adView_, sheetView_;
  Ref<Text> countdown_;
  int shownSeconds_ = -1;
  bool shownReward_ = false;
};

}  // namespace bg
