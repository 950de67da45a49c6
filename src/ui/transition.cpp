#include "ui/transition.h"

#include <algorithm>

#include "account/data_manager.h"
#include "economy/lives_system.h"
#include "level/preference_keys.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bg {

ObjRef Transition::canvasObject;

bool Transition::IsRunning() { return static_cast<bool>(canvasObject); }

void Transition::LoadLevel(World& world, const std::string& sceneName, float duration,
                           Color fadeColor) {
  if (IsRunning()) {
    Log::Warning("scene change to " + sceneName + " ignored: another one is running");
    return;
  }
  GameObject& object = world.CreateObject("Transition");
  auto& transition = object.AddComponent<Transition>();
  transition.StartRoutine(transition.RunFade(sceneName, duration, fadeColor));
  if (GameObject* canvas = canvasObject.get()) object.transform().SetParent(&canvas->transform());
}

void Transition::Awake() {
  GameObject& canvas = world().CreateObject("TransitionCanvas");
  auto& c = canvas.AddComponent<Canvas>();
  c.renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  c.order = 10000;  // over every screen and popup
  RectTransform::Of(canvas);
  world().KeepAcrossLoads(canvas);
  canvasObject = ObjRef(canvas);
}

Routine Transition::RunFade(std::string sceneName, float duration, Color fadeColor) {
  GameObject* canvas = canvasObject.get();
  if (!canvas) co_return;
  GameObject& o = world().CreateObject("Overlay");
  auto& rect = RectTransform::Of(o);
  rect.Stretch();
  auto& image = o.AddComponent<Image>();
  image.color = fadeColor;
  image.color.a = 0;
  o.transform().localScale = Vec3::One();
  o.transform().SetParent(&canvas->transform(), false);
  o.transform().SetSiblingIndex(0);
  overlay = ObjRef(o);
  Image* img = &image;

  float time = 0;
  const float half = duration * 0.5f;
  while (time < half) {
    time += world().time.deltaTime;
    img->color.a = std::clamp(time / half, 0.f, 1.f);
    co_await EndOfFrame();
  }
  img->color.a = 1;
  co_await EndOfFrame();

  world().LoadScene(sceneName);
  co_await NextFrame();  // the new scene is in place

  time = 0;
  while (time < half) {
    time += world().time.deltaTime;
    img->color.a = 1 - std::clamp(time / half, 0.f, 1.f);
    co_await EndOfFrame();
  }
  img->color.a = 0;
  co_await EndOfFrame();
  if (GameObject* c = canvasObject.get()) world().Destroy(*c);
  canvasObject = ObjRef();
}

void ScreenTransition::PerformTransition() { Transition::LoadLevel(world(), Scene, Duration, Color); }

void FirstTimeSceneTransition::PerformTransition() {
  // The Facebook profile view would be hidden here; there is none yet.
  // A player who has won level 1 has played past it even while level 1 is still their last
  // choice: they go to the map, not back into level 1. With no life left no level starts from
  // here either: the map (which offers lives) instead. A new player has no count stored yet.
  const int next = DataManager::Instance ? DataManager::Instance->GetNextLevel() : 1;
  const bool noLives = Preferences::HasKey(PreferenceKeys::NumLives) && LivesSystem::Lives() < 1;
  if (Preferences::GetInt(PreferenceKeys::LastSelectedLevel, 0) > 1 || next > 1 || noLives) {
    ScreenTransition::PerformTransition();
  } else {
    Transition::LoadLevel(world(), s, d, c);
  }
}

}  // namespace bg
