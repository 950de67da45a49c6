#include "ui/base_screen.h"

#include <algorithm>

#include "account/data_manager.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "platform/tween/tweens.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "ui/alert_popup.h"
#include "ui/animated_button.h"
#include "ui/facebook_views.h"
#include "ui/sound_player.h"
#include "ui/transition.h"

namespace bg {

BaseScreen* BaseScreen::Current(World& world) { return world.FindComponent<BaseScreen>(); }

void BaseScreen::Start() {
  SoundPlayer::Initialize(world());
  // Whichever screen starts first tells it, before its own popups open.
  ShowRecoveredDamage();
}

void BaseScreen::LateUpdate() {
  const long long refused = Preferences::RefusedWrites();
  if (refused == refusedWritesSeen_) return;
  refusedWritesSeen_ = refused;
  ShowRecoveredDamage();
}

void BaseScreen::Update() {
  const Input& input = world().input;
  const bool back = input.GetKeyDown(Key::Back);
  if (!back && !input.GetKeyDown(Key::Accept)) return;
  AnimatedButton* target = nullptr;
  // The login's overlay is drawn over every screen and its popups: while it is up the keys are
  // its own, never the screen's underneath.
  if (const FacebookViews* login = world().FindComponent<FacebookViews>(); login && login->view()) {
    target = back ? login->BackButton() : login->MainButton();
  } else if (const Popup* top = TopPopup()) {
    target = back ? top->BackButton() : top->MainButton();
  } else {
    target = back ? backButton.get() : mainButton.get();
  }
  if (target && target->isActiveAndEnabled()) target->OnPointerClick(0);
}

void BaseScreen::ShowRecoveredDamage() {
  const auto notice = DataManager::Instance ? DataManager::Instance->TakeProgressNotice() : DataManager::ProgressNotice::None;
  const char* text = notice == DataManager::ProgressNotice::Damaged    ? kProgressDamagedText
                     : notice == DataManager::ProgressNotice::NotSaved ? kProgressNotSavedText
                                                                       : nullptr;
  if (!text) return;
  OpenPopup<AlertPopup>("Popups/AlertPopup", [text](AlertPopup& alert) { alert.SetText(text); });
}

Routine BaseScreen::OpenPopupAsync(std::string path, std::function<void(Popup&)> onOpened) {
  loadingPaths_.push_back(path);
  // The panel is there at once: taps while the popup loads go nowhere.
  GameObject* canvas = Canvas.get();
  Transform* canvasTransform = canvas ? &canvas->transform() : nullptr;

  GameObject& panel = world().CreateObject("Panel");
  auto& rect = RectTransform::Of(panel);
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.pivot = {0.5f, 0.5f};
  rect.sizeDelta = {0, 0};
  rect.anchoredPosition = {};
  auto& image = panel.AddComponent<Image>();
  image.color = Color{0, 0, 0, 0};
  if (canvasTransform) panel.transform().SetParent(canvasTransform, false);
  currentPanels_.push_back(ObjRef(panel));
  Image* img = &image;
  Tweens::Of(world())
      .Fade(panel, [img] { return img->color.a; }, [img](float a) { img->color.a = a; }, kPanelAlpha,
            kPanelFadeSeconds)
      .SetUpdate(true);
  ObjRef panelRef(panel);

  // Popups load in the background and are ready on a later frame; a popup opened from a button
  // handler therefore lands on the stack after anything that handler closes.
  co_await NextFrame();
  if (auto it = std::find(loadingPaths_.begin(), loadingPaths_.end(), path); it != loadingPaths_.end()) {
    loadingPaths_.erase(it);
  }
  canvas = Canvas.get();
  canvasTransform = canvas ? &canvas->transform() : nullptr;

  GameObject* instance = Resources::Instantiate(world(), path, canvasTransform);
  Popup* popup = instance ? instance->GetComponent<Popup>() : nullptr;
  if (!popup) {
    // A wiring fault: say so, and take the panel away again so the screen stays usable.
    Log::Error("popup " + path + (instance ? " has no Popup component" : " could not be created"));
    if (instance) world().Destroy(*instance);
    std::erase(currentPanels_, panelRef);
    if (GameObject* p = panelRef.get()) world().Destroy(*p);
    co_return;
  }
  popup->ParentScreen = Ref<BaseScreen>(this);
  popup->resourcePath = path;
  if (onOpened) onOpened(*popup);
  CurrentPopups.push_back(ObjRef(*instance));
}

bool BaseScreen::AcceptsClick(const GameObject& button) const {
  const Popup* owner = nullptr;
  bool onCanvas = false;
  for (const Transform* t = &button.transform(); t; t = t->parent()) {
    if (!owner) owner = t->gameObject().GetComponent<Popup>();
    if (&t->gameObject() == Canvas.get()) onCanvas = true;
  }
  if (owner) {
    if (owner->ParentScreen.get() != this) return true;  // placed by hand: not this stack's
    return loadingCount() == 0 && TopPopup() == owner;
  }
  if (!onCanvas) return true;  // another canvas (drawn over the popups) keeps its own rules
  std::erase_if(pendingClicks_, [](const Ref<AnimatedButton>& b) { return !b || !b->actionPending(); });
  return popupCount() == 0 && loadingCount() == 0 && !Transition::IsRunning() && pendingClicks_.empty();
}

void BaseScreen::NoteClick(AnimatedButton& button) { pendingClicks_.push_back(Ref<AnimatedButton>(button)); }

bool BaseScreen::IsOpenOrLoading(std::string_view path) const {
  if (std::find(loadingPaths_.begin(), loadingPaths_.end(), path) != loadingPaths_.end()) return true;
  for (const ObjRef& r : CurrentPopups) {
    if (GameObject* o = r.get()) {
      if (auto* p = o->GetComponent<Popup>(); p && p->resourcePath == path) return true;
    }
  }
  return false;
}

void BaseScreen::CloseCurrentPopup() {
  if (CurrentPopups.empty()) return;
  if (GameObject* top = CurrentPopups.back().get()) {
    if (Popup* popup = top->GetComponent<Popup>()) {
      popup->Close();
      return;
    }
  }
}

void BaseScreen::ClosePopup() {
  if (!CurrentPopups.empty()) ClosePopupAt(CurrentPopups.size() - 1);
}

void BaseScreen::ClosePopup(const GameObject& popup) {
  for (size_t i = CurrentPopups.size(); i-- > 0;) {
    if (CurrentPopups[i].get() == &popup) {
      ClosePopupAt(i);
      return;
    }
  }
}

void BaseScreen::ClosePopupAt(size_t index) {
  ObjRef entry = CurrentPopups[index];
  CurrentPopups.erase(CurrentPopups.begin() + static_cast<std::ptrdiff_t>(index));
  if (!entry) return;  // the popup went away already: the panels stay as they are
  // Each popup's panel is made as it starts loading, and popups land in the order they were
  // opened, so the panels stand in the stack's order (one still loading comes after them all).
  if (index >= currentPanels_.size()) return;
  ObjRef panel = currentPanels_[index];
  currentPanels_.erase(currentPanels_.begin() + static_cast<std::ptrdiff_t>(index));
  GameObject* p = panel.get();
  if (!p) return;
  Image* img = p->GetComponent<Image>();
  if (!img) {
    world().Destroy(*p);
    return;
  }
  // While it fades out it no longer takes touches: the field is the player's again at once.
  img->raycastTarget = false;
  World* w = &world();
  Tweens::Of(world())
      .Fade(*p, [img] { return img->color.a; }, [img](float a) { img->color.a = a; }, 0,
            kPanelFadeSeconds)
      .SetUpdate(true)
      .OnComplete([w, panel] {
        if (GameObject* o = panel.get()) w->Destroy(*o);
      });
}

}  // namespace bg
