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
#include "platform/core/signal.h"
#include "ui/popup.h"
#include "ui/screen_report.h"

namespace bg {

class AnimatedButton;

class BaseScreen : public Component {
 public:
  // The screen's UI canvas object; popups and their panels are parented to it.
  ObjRef Canvas;
  // Open popups, top = most recently opened. Its size is the test whether a popup is open.
  std::vector<ObjRef> CurrentPopups;
  // What Escape (a phone's or the browser's back) and Enter press when no popup is open: the
  // screen's way back (the pause in a level, home from the map) and its main button. With a
  // popup open the keys go to the top popup (Popup::BackButton, MainButton). A tap's rules
  // apply to a key as to a finger.
  Ref<AnimatedButton> backButton, mainButton;
  // What the player did here that the analytics hear of (the screen and its popups raise it).
  Signal<const ScreenReport&> Reported;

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
  // Bookkeeping for Popup::Close: takes that popup's entry off the stack, wherever it is (a
  // popup that closes itself on a timer may have another above it), and fades out its panel.
  void ClosePopup(const GameObject& popup);
  // The same for the top entry.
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

  // One action at a time: a tap on one of the screen's own buttons (on its canvas, not on a
  // popup) counts only while the screen is free: no popup open or opening, no scene change, and
  // no other of its buttons' clicks under way. A tap on a popup's button counts only on the top
  // popup, with nothing opening over it. Taps that do not count go nowhere.
  bool AcceptsClick(const GameObject& button) const;
  // A click was taken: the screen is busy until the button has acted (or is gone).
  void NoteClick(AnimatedButton& button);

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
  // The keys. Screens that have their own Update call this one.
  void Update() override;

 private:
  void ClosePopupAt(size_t index);
  Routine OpenPopupAsync(std::string path, std::function<void(Popup&)> onOpened);

  std::vector<ObjRef> currentPanels_;
  std::vector<std::string> loadingPaths_;
  long long refusedWritesSeen_ = 0;
  mutable std::vector<Ref<AnimatedButton>> pendingClicks_;
};

}  // namespace bg
