/*
 * Start-up and per-frame work for small scene components. Kept objects share one static id list:
 * Awake claims an id or destroys the newcomer, and OnDestroy gives back a claim. The frame counter
 * gathers rates between two showings on the unscaled clock, then starts its sums again. The
 * rotators write straight into their own transform, wrapping the growing angle at 360 so it stays
 * small and precise.
 */
#include "map/scene_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "level/preference_keys.h"
#include "platform/core/app_services.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"

namespace bg {

// --- DDOL

std::vector<int>& DDOL::Ids() {
  static std::vector<int> ids;
  return ids;
}

const std::vector<int>& DDOL::ids() { return Ids(); }

void DDOL::Awake() {
  std::vector<int>& list = Ids();
  // A duplicate leaves with kept_ still false, so its own OnDestroy does not release the id that
  // the first object holds.
  if (std::find(list.begin(), list.end(), id) != list.end()) {
    world().Destroy(gameObject());
    return;
  }
  list.push_back(id);
  kept_ = true;
  world().KeepAcrossLoads(gameObject());
}

void DDOL::OnDestroy() {
  if (!kept_) return;
  std::vector<int>& list = Ids();
  if (auto it = std::find(list.begin(), list.end(), id); it != list.end()) list.erase(it);
  kept_ = false;
}

// --- SetFps

namespace {
bool& CounterFlag() {
  static bool show = false;
  return show;
}
}  // namespace

void SetFps::ShowCounter(bool show) { CounterFlag() = show; }

bool SetFps::CounterWanted() {
  if (CounterFlag()) return true;
#ifndef NDEBUG
  return Preferences::GetInt(PreferenceKeys::DebugShowFps, 0) == 1;
#else
  return false;
#endif
}

void SetFps::Start() {
  AppServices::SetTargetFrameRate(Fps);
  nextShowAt_ = world().time.unscaledTime + updateInterval;
  if (Text* t = textFps.get()) t->gameObject().SetActive(CounterWanted());
}

void SetFps::Update() {
  const Time& time = world().time;
  // The rate of real frames: a frame of no length (the first, a stalled clock) counts nothing.
  if (time.unscaledDeltaTime > 0) {
    // Averages the rates of single frames, not frames over time: frames of 0.01 s and 0.03 s show
    // (100 + 33.33) / 2 = 66.67.
    accum_ += 1.0 / time.unscaledDeltaTime;
    ++frames_;
  }
  // Shown on the real clock; a tiny slack absorbs the rounding of summed frame lengths.
  if (time.unscaledTime + 1e-6 < nextShowAt_) return;
  if (Text* t = textFps.get(); t && frames_ > 0) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f FPS", accum_ / frames_);
    t->text = buffer;
  }
  accum_ = 0;
  frames_ = 0;
  // The floor keeps a zero or negative updateInterval from stopping the schedule or moving it
  // backwards.
  const double interval = std::max(0.05, static_cast<double>(updateInterval));
  nextShowAt_ += interval;
  // After a long stall the counter starts a fresh interval rather than catching up.
  if (nextShowAt_ <= time.unscaledTime) nextShowAt_ = time.unscaledTime + interval;
}

// --- ApplicationVersion

void ApplicationVersion::Awake() {
  if (Text* t = versionText.get()) t->text = "v " + std::string(AppServices::Version()) + " ";
}

// --- rotators

void LoadingRotater::Update() {
  transform().localRotation += direction.z * speed * world().time.unscaledDeltaTime * 100;
  // fmod keeps the sign, so a spinner turning the negative way stays between -360 and 0.
  transform().localRotation = std::fmod(transform().localRotation, 360.f);
}

void Rotator::Update() {
  transform().localRotation = std::fmod(transform().localRotation + world().time.deltaTime * 360, 360.f);
}

void Rotate::Start() {
  angle = Vec3{0, 0, transform().localRotation};
  baseScaleX_ = transform().localScale.x;
}

void Rotate::Update() {
  angle.y = std::fmod(angle.y + world().time.deltaTime * 100, 360.f);
  constexpr float kDegrees = 3.14159265f / 180;
  transform().localRotation = angle.z;
  // Scaled from the width saved in Start, since multiplying the current width would compound each
  // frame. At 60 degrees the width is half; past 90 the cosine is negative and the object shows
  // mirrored.
  transform().localScale.x = baseScaleX_ * std::cos(angle.y * kDegrees);
}

}  // namespace bg
