/*
 * Runs the widgets seen during a level: the score bar with its stars, the goal counters and the
 * booster bar, plus the goal entries of popups. Score updates move the bar and award stars, while
 * collect events lower the matching counters until their ticks appear. The goals widget builds the
 * counters from templates and settles the colour of each random-colour goal, writing it back into
 * the goal. A booster button works on the stored stock: it asks the play field to apply the
 * booster before it takes one away, and opens the shop when none is left.
 */
#include "ui/level_widgets.h"

#include <algorithm>

#include "economy/booster_stock.h"
#include "level/bubble.h"
#include "level/level_info.h"
#include "level/object_pool.h"
#include "platform/core/world.h"
#include "platform/tween/tweens.h"
#include "platform/ui/rect_transform.h"
#include "play/player_bubbles.h"
#include "play/shooter.h"
#include "ui/game_screen.h"
#include "ui/level_popups.h"
#include "ui/locked_booster_note.h"
#include "ui/move_to_target_animation.h"
#include "ui/sound_player.h"
#include "ui/ui_animator.h"
#include "ui/ui_kit.h"

namespace bg {

// --- score bar

void ScoreStarWidget::Activate() {
  on_ = true;
  if (auto* image = Image.get(); image && OnSprite) image->sprite = OnSprite;
}

void ScoreStarWidget::Deactivate() {
  on_ = false;
  if (auto* image = Image.get(); image && OffSprite) image->sprite = OffSprite;
}

void ScoreWidget::Fill(int score1, int score2, int score3) {
  if (Image* bar = progressBarImage.get()) bar->fillAmount = 0;
  // The thresholds must be set before UpdateProgressBar(0), which compares the score with them and
  // places the stars by them.
  star1 = score1;
  star2 = score2;
  star3 = score3;
  for (auto* s : {star1Image.get(), star2Image.get(), star3Image.get()}) {
    if (s) s->Deactivate();
  }
  UpdateProgressBar(0);
  // A flag left true from the last level would keep UpdateProgressBar from lighting that star
  // again.
  star1Achieved = star2Achieved = star3Achieved = false;
}

void ScoreWidget::UpdateProgressBar(int score) {
  if (Text* t = scoreText.get()) t->text = std::to_string(score);
  const int p = GetProgressValue(score);
  if (Image* bar = progressBarImage.get()) bar->fillAmount = static_cast<float>(p) / 100.f;

  struct Star {
    int threshold;
    bool* achieved;
    ScoreStarWidget* widget;
    GameObject* particles;
  };
  const Star stars[] = {{star1, &star1Achieved, star1Image.get(), star1Particles.get()},
                        {star2, &star2Achieved, star2Image.get(), star2Particles.get()},
                        {star3, &star3Achieved, star3Image.get(), star3Particles.get()}};
  // One call can award several stars, and the flags keep each from being awarded twice. With
  // thresholds 100, 200 and 300, a jump from 0 to 250 lights the first two; a later 260 lights
  // none.
  for (const Star& s : stars) {
    if (score < s.threshold || *s.achieved) continue;
    *s.achieved = true;
    if (!s.widget) continue;
    s.widget->Activate();
    if (auto* anim = s.widget->gameObject().GetComponent<UiAnimator>()) anim->SetTrigger("Achieved");
    if (s.particles) ui::Burst(world(), &s.particles->transform(), {0, 0}, UiArt::Sparkle(), 10, 60, 14);
    SoundPlayer::PlaySoundFx("StarProgressBar");
    if (auto* flight = moveToTargetAnimation.get()) flight->StartAnimation(s.widget->gameObject(), 1);
  }

  // The stars sit along the bar at their share of the third threshold, kept apart.
  const float w = progressBarImage ? RectTransform::Of(progressBarImage->gameObject()).size().x : barWidth;
  // Worked out on each update from the bar's present width, so the stars follow a change of size.
  // Without a bar image barWidth is used.
  const std::array<float, 3> x = StarOffsets(star1, star2, star3, w);
  ScoreStarWidget* widgets[] = {star1Image.get(), star2Image.get(), star3Image.get()};
  for (int i = 0; i < 3; ++i) {
    if (widgets[i]) RectTransform::Of(widgets[i]->gameObject()).anchoredPosition = {x[static_cast<size_t>(i)], 0};
  }
}

// Gives the stars' x positions measured from the bar's centre. For width 200, star width 30 and
// thresholds 100, 180, 200 the limits are -85 and 85, and the stars start at 0, 80 and 85. The
// pass from the right moves the second to 55, and the pass from the left changes nothing: 0, 55,
// 85.
std::array<float, 3> ScoreWidget::StarOffsets(int score1, int score2, int score3, float width, float starWidth) {
  const int thresholds[] = {score1, score2, score3};
  const float half = width / 2;
  // A marker's centre stays half a marker inside either end, so the whole star is on the bar.
  const float lowest = -half + starWidth / 2, highest = half - starWidth / 2;
  std::array<float, 3> x{};
  for (size_t i = 0; i < 3; ++i) {
    // A third threshold of 0 would divide by zero. Both lower stars then count as 0 percent, and
    // the passes below set them side by side at the bar's start if there is room.
    const int p = score3 == 0 ? 0 : thresholds[i] * 100 / score3;  // integer percent, as the fill
    x[i] = i == 2 ? highest : std::min(width * static_cast<float>(p) / 100.f - half, highest);
  }
  // From the right: each lower star at least a marker's width left of the one above it; then
  // from the left, none past the bar's start (a bar too short for three apart keeps them in
  // order, on the bar).
  for (size_t i = 2; i-- > 0;) x[i] = std::min(x[i], x[i + 1] - starWidth);
  for (size_t i = 0; i < 3; ++i) {
    // Each star has its own floor, one marker further right than the last, capped at the right
    // limit. With width 60 and star width 30 the floors are -15, 15 and 15, so on so short a bar
    // the second and third stars share a place.
    x[i] = std::max(x[i], std::min(lowest + static_cast<float>(i) * starWidth, highest));
  }
  return x;
}

// --- goal counters

void LevelGoalWidget::Show() {
  if (bg::Text* t = Text.get()) t->text = std::to_string(remaining_);
}

// Takes the amount off and stops at 0: with 2 left, an event of 5 shows the tick and "0". The
// tick's active state marks the goal as reached, so further events do not replay the sound and the
// animation.
void LevelGoalWidget::Count(int amount) {
  remaining_ -= amount;
  if (remaining_ <= 0) {
    GameObject* tick = TickImage.get();
    if (tick && !tick->activeSelf()) {
      SoundPlayer::PlaySoundFx("ReachedGoal");
      tick->SetActive(true);
      tick->transform().localScale = Vec3{0.2f, 0.2f, 1};
      Tweens::Of(world()).Scale(*tick, Vec3::One(), 0.35f).SetEase(Ease::OutBack);
    }
    remaining_ = 0;
  }
  Show();
}

void CollectBubblesGoalWidget::Initialize(ColorBubbleType type, int amount) {
  colorBubbleType = type;
  remaining_ = amount;
  // Hiding the tick also rearms Count, which celebrates only while the tick is inactive.
  if (GameObject* tick = TickImage.get()) tick->SetActive(false);
  Show();
}

void CollectBubblesGoalWidget::HandleEvent(const BubblesCollectedEvent& evt) {
  // Random-colour goals use this widget too, with the colour LevelGoalsWidget::Initialize settled
  // on, so they are matched in the same way.
  if (evt.Type == colorBubbleType) Count(evt.Amount);
}

void CollectCollectablesGoalWidget::Initialize(CollectableBubbleType type, int amount) {
  collectableType = type;
  remaining_ = amount;
  if (GameObject* tick = TickImage.get()) tick->SetActive(false);
  Show();
}

void CollectCollectablesGoalWidget::HandleEvent(const CollectablesCollectedEvent& evt) {
  if (evt.Type == collectableType) Count(evt.Amount);
}

void CollectLeavesGoalWidget::Initialize(int amount) {
  remaining_ = amount;
  if (GameObject* tick = TickImage.get()) tick->SetActive(false);
  Show();
}

// Leaves have no type to compare, so each event counts in full.
void CollectLeavesGoalWidget::HandleEvent(const LeavesCollectedEvent& evt) { Count(evt.Amount); }

static const Sprite* SpriteAt(const std::vector<Sprite>& sprites, int index) {
  if (index < 0 || static_cast<size_t>(index) >= sprites.size()) return nullptr;
  return &sprites[static_cast<size_t>(index)];
}

void LevelGoalsWidget::Initialize(std::vector<std::unique_ptr<LevelGoal>>& goals,
                                  const std::vector<Ref<ObjectPool>>& randomizedBubblePools) {
  // This only forgets the old counters. Reset is what destroys them, so it has to run before the
  // next level is set up, or the old ones stay in the scene.
  goalWidgets.clear();
  World& w = world();
  Transform* parent = &transform();
  for (auto& goal : goals) {
    GameObject* made = nullptr;
    if (auto* g = dynamic_cast<CollectBubblesGoal*>(goal.get())) {
      if (!CollectBubblesGoalTemplate) continue;
      made = &CollectBubblesGoalTemplate(w, parent);
      auto* widget = made->GetComponent<CollectBubblesGoalWidget>();
      if (widget) {
        if (const Sprite* s = SpriteAt(BubbleSprites, ToIndex(g->Type)); s && widget->Image) widget->Image->sprite = *s;
        widget->Initialize(g->Type, g->Amount);
      }
    } else if (auto* r = dynamic_cast<CollectRandomBubblesGoal*>(goal.get())) {
      if (!CollectBubblesGoalTemplate) continue;
      made = &CollectBubblesGoalTemplate(w, parent);
      auto* widget = made->GetComponent<CollectBubblesGoalWidget>();
      // The colour comes from a bubble of the pool at the goal's place in the random order.
      ColorBubbleType colour = r->ConcreteType;
      // The goal's type is a place in the list of pools. When that place has no pool, or no colour
      // bubble comes from it, the goal's present ConcreteType is kept.
      const size_t at = static_cast<size_t>(ToIndex(r->Type));
      if (at < randomizedBubblePools.size()) {
        if (ObjectPool* pool = randomizedBubblePools[at].get()) {
          if (GameObject* bubble = pool->GetObject()) {
            if (auto* cb = bubble->GetComponent<ColorBubble>()) colour = cb->Type;
            // The bubble was borrowed only to read its colour and goes back at once, so the pool
            // is not left one short.
            pool->ReturnObject(*bubble);
          }
        }
      }
      // Stored in the goal as well, so whoever reads ConcreteType later agrees with the counter on
      // screen.
      r->ConcreteType = colour;
      if (widget) {
        if (const Sprite* s = SpriteAt(BubbleSprites, ToIndex(colour)); s && widget->Image) widget->Image->sprite = *s;
        widget->Initialize(colour, r->Amount);
      }
    } else if (auto* c = dynamic_cast<CollectCollectablesGoal*>(goal.get())) {
      if (!CollectCollectablesGoalTemplate) continue;
      made = &CollectCollectablesGoalTemplate(w, parent);
      auto* widget = made->GetComponent<CollectCollectablesGoalWidget>();
      if (widget) {
        if (const Sprite* s = SpriteAt(CollectableSprites, ToIndex(c->Type)); s && widget->Image) widget->Image->sprite = *s;
        widget->Initialize(c->Type, c->Amount);
      }
    } else if (auto* l = dynamic_cast<CollectLeavesGoal*>(goal.get())) {
      if (!CollectLeavesGoalTemplate) continue;
      made = &CollectLeavesGoalTemplate(w, parent);
      auto* widget = made->GetComponent<CollectLeavesGoalWidget>();
      if (widget) {
        if (widget->Image && LeafSprite) widget->Image->sprite = LeafSprite;
        widget->Initialize(l->Amount);
      }
    }
    // A goal of an unknown kind made nothing and gets no place in the row.
    if (made) goalWidgets.push_back(ObjRef(*made));
  }
  // Side by side, centred.
  const float n = static_cast<float>(goalWidgets.size());
  // The counters close up when the row would be too wide: three at spacing 100 with maxWidth 250
  // get a step of about 83.3 and stand at -83.3, 0 and 83.3. With no counters the first branch is
  // not taken, so there is no division by zero.
  const float step = maxWidth > 0 && n * spacing > maxWidth ? maxWidth / n : spacing;
  for (size_t i = 0; i < goalWidgets.size(); ++i) {
    if (GameObject* o = goalWidgets[i].get()) {
      RectTransform::Of(*o).anchoredPosition = {(static_cast<float>(i) - (n - 1) / 2) * step, 0};
    }
  }
}

void LevelGoalsWidget::Reset() {
  for (ObjRef& r : goalWidgets) {
    if (GameObject* o = r.get()) {
      // Off the parent at once, so the next level's counters are the only children.
      o->transform().SetParent(nullptr);
      world().Destroy(*o);
    }
  }
  goalWidgets.clear();
}

// --- booster bar

void InGameBoostersWidget::Initialize(const GameConfiguration& /*gameConfig*/, const LevelInfo& levelInfo) {
  GameScreen* screen = gameScreen.get();
  PlayField* field = screen ? screen->Field.get() : nullptr;
  PlayerBubbles* bubbles = field ? field->PlayerBubbles.get() : nullptr;
  // The place in the list decides picture, stock and availability, while a press uses the button's
  // own boosterBubbleType. The two must agree, or a button would show one booster and spend
  // another.
  for (size_t i = 0; i < buttons.size() && i < 5; ++i) {
    InGameBoosterButton* button = buttons[i].get();
    if (!button) continue;
    const auto type = static_cast<PurchasableBoosterBubbleType>(i);
    const Sprite sprite = i < boosterSprites.size() ? boosterSprites[i] : Sprite{};
    button->Initialize(screen, bubbles, sprite, GetBoosterStock(type), levelInfo.IsBoosterAvailable(type));
  }
}

static void SetActiveIf(const ObjRef& r, bool on) {
  if (GameObject* o = r.get()) o->SetActive(on);
}

// The amount and the "more" mark exclude each other: from 1 up the number shows, below that only
// the mark. The old text is left as it was, since it is hidden.
void InGameBoosterButton::ShowAmount(int amount) {
  const bool some = amount >= 1;
  if (some) {
    if (Text* t = amountText.get()) t->text = std::to_string(amount);
  }
  SetActiveIf(amountImage, some);
  if (Text* t = amountText.get()) t->gameObject().SetActive(some);
  SetActiveIf(moreImage, !some);
}

void InGameBoosterButton::Initialize(GameScreen* screen, PlayerBubbles* bubbles, const Sprite& boosterSprite,
                                     int amount, bool available) {
  gameScreen = Ref<GameScreen>(screen);
  playerBubbles = Ref<PlayerBubbles>(bubbles);
  isAvailable = available;
  if (PlayField* field = screen ? screen->Field.get() : nullptr) {
    returned_ = field->BoosterReturned.Connect([this](PurchasableBoosterBubbleType type) {
      // The signal reaches the buttons of all types. Without this test each of them would put the
      // same returned booster back into stock.
      if (type != boosterBubbleType) return;
      SetBoosterStock(type, GetBoosterStock(type) + 1);
      ShowAmount(GetBoosterStock(type));  // what the stock holds (it never passes its cap)
    });
  }
  if (available) {
    if (GameObject* b = boosterImage.get()) {
      if (auto* image = b->GetComponent<Image>(); image && boosterSprite) image->sprite = boosterSprite;
      b->SetActive(true);
    }
    SetActiveIf(normalBackgroundImage, true);
    SetActiveIf(lockedBackgroundImage, false);
    // The amount passed in only decides whether there is one to show; the number itself comes from
    // the stock of this button's type.
    ShowAmount(amount >= 1 ? GetBoosterStock(boosterBubbleType) : 0);
  } else {
    SetActiveIf(normalBackgroundImage, false);
    SetActiveIf(lockedBackgroundImage, true);
    SetActiveIf(boosterImage, false);
    SetActiveIf(moreImage, false);
    SetActiveIf(amountImage, false);
    if (Text* t = amountText.get()) t->gameObject().SetActive(false);
  }
}

// The order of the checks matters: a locked button only shows its note, and the end sequence or a
// running Super aim stops the press before the shop can open.
void InGameBoosterButton::OnButtonPressed() {
  if (!isAvailable) {
    // A locked booster says from which level it opens.
    const GameScreen* screen = gameScreen.get();
    BoosterNoteOf(world(), gameObject()).Show(LockedBoosterNote(boosterBubbleType, screen ? screen->PlayedLevel() : 0));
    return;
  }
  PlayerBubbles* bubbles = playerBubbles.get();
  if (bubbles && bubbles->IsPlayingEndGameSequence()) return;
  GameScreen* screen = gameScreen.get();
  PlayField* field = screen ? screen->Field.get() : nullptr;
  if (boosterBubbleType == PurchasableBoosterBubbleType::SuperAim && field && field->Shooter &&
      field->Shooter->IsSuperAimEnabled()) {
    return;
  }
  const int owned = GetBoosterStock(boosterBubbleType);
  // Tested before the special bubble below, so with an empty stock the shop opens even while a
  // special bubble is active.
  if (owned < 1) {
    ShowAmount(0);
    if (screen) {
      Ref<InGameBoosterButton> self(this);
      const auto type = boosterBubbleType;
      // The popup may be filled in after this call, so it gets a Ref that can be tested instead of
      // a bare pointer to the button.
      screen->OpenPopup<BuyBoostersPopup>("Popups/BuyBoostersPopup", [self, type](BuyBoostersPopup& popup) {
        popup.Initialize(type, self.get());
      });
    }
    return;
  }
  // A special bubble is already in play: the press is dropped and nothing is spent.
  if (bubbles && bubbles->IsSpecialBubbleActive) return;
  SetActiveIf(amountImage, true);
  SetActiveIf(moreImage, false);
  UseFromStock();
}

// Repeats the availability and stock checks, so it can be called without going through
// OnButtonPressed. It returns true only when a booster was taken from stock.
bool InGameBoosterButton::UseFromStock() {
  const int owned = GetBoosterStock(boosterBubbleType);
  if (!isAvailable || owned < 1) return false;
  GameScreen* screen = gameScreen.get();
  PlayField* field = screen ? screen->Field.get() : nullptr;
  if (field && !field->ApplyBooster(boosterBubbleType)) return false;  // not now: it stays in stock
  if (screen) screen->Reported.Emit({ScreenReport::What::BoosterUsed, screen->PlayedLevel(), static_cast<int>(boosterBubbleType)});
  // Comes after ApplyBooster, so a refusal costs nothing. With 3 owned, an accepted use stores and
  // shows 2.
  SetBoosterStock(boosterBubbleType, owned - 1);
  ShowAmount(owned - 1);
  return true;
}

void InGameBoosterButton::UpdateAmount(int newAmount) { ShowAmount(newAmount); }

// --- popup pieces

void GoalItem::Initialize(const Sprite& sprite, int amount) {
  // An empty sprite leaves the picture the entry already has, while the amount is set regardless.
  if (Image* image = bubbleImage.get(); image && sprite) image->sprite = sprite;
  if (Text* t = amountText.get()) t->text = std::to_string(amount);
}

void EndGameGoalWidget::Initialize(bool completed, const LevelGoalWidget* widget) {
  // The picture is copied from the level's own counter, so this has to run before
  // LevelGoalsWidget::Reset destroys the counters. Without a counter the present picture stays.
  if (bg::Image* image = Image.get(); image && widget && widget->Image) image->sprite = widget->Image->sprite;
  SetActiveIf(TickImage, completed);
  SetActiveIf(CrossImage, !completed);
}

}  // namespace bg
