/*
 * Builds and runs the short note above a locked booster. BoosterNoteOf finds or creates the note,
 * then Show fills it, pops it up and starts a timed routine that hides it.
 */
#include "ui/locked_booster_note.h"

#include <algorithm>

#include "level/level_checker.h"
#include "platform/core/world.h"
#include "platform/tween/tweens.h"
#include "ui/ui_kit.h"

namespace bg {

// For a booster opening at level 11, level 10 gives the first text and level 11 the second.
std::string LockedBoosterNote(PurchasableBoosterBubbleType type, int playedLevel) {
  const int opens = BoosterIntroductionLevel(type);
  if (playedLevel < opens) return "Opens at level " + std::to_string(opens);
  return "Not in this level";
}

void NoteBubble::Show(const std::string& message) {
  if (Text* t = text.get()) t->text = message;
  GameObject& note = gameObject();
  // An earlier pop-up tween would otherwise keep writing the same scale.
  Tweens::Kill(note);
  note.SetActive(true);
  Transform* t = &note.transform();
  t->localScale = Vec3{0.2f, 0.2f, 1};
  Tweens::Of(world())
      .To(note, [t] { return t->localScale.x; }, [t](float v) { t->localScale = Vec3{v, v, 1}; }, 1.f, 0.3f)
      .SetEase(Ease::OutBack);
  // Without this, the previous countdown would hide the new message early.
  if (hide_) StopRoutine(hide_);
  hide_ = StartRoutine(HideLater());
}

Routine NoteBubble::HideLater() {
  co_await Wait(kSeconds);
  hide_ = {};
  gameObject().SetActive(false);
}

NoteBubble& BoosterNoteOf(World& world, GameObject& button) {
  constexpr const char* kName = "LockedNote";
  constexpr Vec2 kSize{220, 52};
  Transform* bar = button.transform().parent();
  if (bar) {
    // The button's name is the key, so names within one bar must differ.
    if (Transform* found = bar->Find(std::string(kName) + "For" + button.name())) {
      if (auto* note = found->gameObject().GetComponent<NoteBubble>()) return *note;
    }
  }
  // Above the button, moved in from the ends of the bar so the whole note stays on it.
  const Vec2 at = RectTransform::Of(button).anchoredPosition;
  // A bar 600 wide gives 190, so a button at 250 gets its note at 190; a bar narrower than the
  // note centres it.
  const float half = bar ? std::max(RectTransform::Of(bar->gameObject()).sizeDelta.x / 2 - kSize.x / 2, 0.f) : 0.f;
  GameObject& o = ui::Node(world, std::string(kName) + "For" + button.name(), bar ? bar : &button.transform(),
                           {0.5f, 0.5f}, kSize, {bar ? std::clamp(at.x, -half, half) : 0.f, at.y + 72});
  ui::AddImage(o, UiArt::DarkPill(), Color::White(), true);
  auto& note = o.AddComponent<NoteBubble>();
  note.text = Ref<Text>(ui::Label(world, "Text", &o.transform(), "", {kSize.x - 12, kSize.y - 6}, {0, 2}, ui::TitleText(22)));
  o.SetActive(false);
  return note;
}

}  // namespace bg
