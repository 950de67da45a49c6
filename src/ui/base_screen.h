#pragma once
// The screen controller of a scene (home, level map, game). It owns the scene's UI canvas and
// the stack of open popups: OpenPopup loads a popup by path and shows it over a dark panel that
// blocks touches to everything below; popups close in the reverse order of opening.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "ui/popup.h"

namespace bg {

class BaseScreen : public Component {
 public:
  // The screen's UI canvas object; popups and their panels are parented to it.
  ObjRef Canvas;
  // Open popups, top = most recently opened. Its size is the test whether a popup is open.
  std::vector<ObjRef> CurrentPopups;

  // Starts opening the popup at `path` and returns at once. `onOpened` (may be empty) gets the
  // popup's component of type T before the popup's first frame, so OnOpen handlers see it
  // configured. Callers must not assume the popup exists when this returns.
  template <class T = Popup>
  void OpenPopup(std::string path, std::function<void(T&)> onOpened = {}) {
    static_assert(std::is_base_of_v<Popup, T>);
    std::function<void(Popup&)> typed;
    if (onOpened) {
      typed = [cb = std::move(onOpened), path](Popup& popup) {
        if (auto* t = dynamic_cast<T*>(&popup)) {
          cb(*t);
        } else {
          Log::Error("popup " + path + " is not of the type its opener expects");
        }
      };
    }
    StartRoutine(OpenPopupAsync(std::move(path), std::move(typed)));
  }

  // Closes the top popup, if any, through its own Close.
  void CloseCurrentPopup();
  // Bookkeeping for Popup::Close: pops the top popup and fades out its panel.
  void ClosePopup();

  int popupCount() const { return static_cast<int>(CurrentPopups.size()); }
  // The top popup, when it is of type T.
  template <class T = Popup>
  T* TopPopup() const {
    for (auto it = CurrentPopups.rbegin(); it != CurrentPopups.rend(); ++it) {
      if (GameObject* o = it->get()) return o->GetComponent<T>();
      return nullptr;
    }
    return nullptr;
  }
  // Whether an open popup has a component of type T.
  template <class T>
  bool IsPopupOpen() const {
    for (const ObjRef& r : CurrentPopups) {
      if (GameObject* o = r.get(); o && o->GetComponent<T>()) return true;
    }
    return false;
  }
  // Popups still loading (their panel shows, they are not on the stack yet).
  int loadingCount() const { return static_cast<int>(loadingPaths_.size()); }
  // Whether a popup of this path is open or on its way (a second tap in the same frame must not
  // open a second one).
  bool IsOpenOrLoading(std::string_view path) const;

  // Tells the player, once a session, that their saved progress was damaged and recovered, or
  // cannot be kept on this device (an alert over the screen).
  void ShowRecoveredDamage();

  // The screen of the loaded scene, if any.
  static BaseScreen* Current(World& world);

  // Alpha the dark panel under a popup fades to, and the time it takes.
  static constexpr float kPanelAlpha = 0.859375f;
  static constexpr float kPanelFadeSeconds = 0.2f;

 protected:
  // Finds the scene's sound system and tells recovered damage (every screen does this when it
  // starts).
  void Start() override;
  // A write the store refused (storage full) is told at once, not at the next screen.
  void LateUpdate() override;

 private:
  Routine OpenPopupAsync(std::string path, std::function<void(Popup&)> onOpened);

  std::vector<ObjRef> currentPanels_;
  std::vector<std::string> loadingPaths_;
  long long refusedWritesSeen_ = 0;
};

}  // namespace bg
