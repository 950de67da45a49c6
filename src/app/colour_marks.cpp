/*
 * Repaints what already shows a colour bubble when the colour-blind setting changes. Awake
 * subscribes to the setting's signal, and each change walks the world's root objects once,
 * fetching the pictures again from the art classes, which are asked after the setting has changed.
 */
#include "app/colour_marks.h"

#include <vector>

#include "level/bubble.h"
#include "level/bubble_templates.h"
#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"
#include "play/shooter.h"
#include "ui/level_widgets.h"
#include "ui/scene_art.h"
#include "ui/ui_art.h"

namespace bg {

void ColourMarksFollower::Awake() {
  changed_ = BubbleTemplates::ColourMarksChanged().Connect([this] { ShowCurrentLook(); });
}

void ColourMarksFollower::ShowCurrentLook() {
  const bool marked = BubbleTemplates::ColourMarksShown();
  // Without a shooter just the guide is skipped; the bubbles and goal icons below are still
  // repainted.
  if (bg::Shooter* shooter = Shooter.get()) {
    // The guide's dots are made anew for each bubble: the next aim shows the new look.
    if (marked) {
      shooter->MarkedDot = [](ColorBubbleType type) { return SceneArt::MarkedDot(type); };
    } else {
      shooter->MarkedDot = nullptr;
    }
  }
  for (GameObject* root : world().roots()) {
    // Every colour bubble, pooled ones too: child 0 is the visual.
    std::vector<ColorBubble*> bubbles;
    root->GetComponentsInChildren(bubbles, true);
    for (ColorBubble* bubble : bubbles) {
      Transform& t = bubble->gameObject().transform();
      // A bubble without children has no visual to repaint.
      if (t.childCount() == 0) continue;
      if (auto* visual = t.GetChild(0).gameObject().GetComponent<SpriteRenderer>()) {
        visual->sprite = BubbleTemplates::ColorSprite(bubble->Type);
      }
    }
    std::vector<LevelGoalsWidget*> lists;
    root->GetComponentsInChildren(lists, true);
    for (LevelGoalsWidget* list : lists) {
      // Entry i is the picture of colour i, the order in which BuildHud fills the list, so the
      // index alone gives the colour.
      for (size_t i = 0; i < list->BubbleSprites.size(); ++i) list->BubbleSprites[i] = UiArt::Bubble(static_cast<ColorBubbleType>(i));
    }
    std::vector<CollectBubblesGoalWidget*> goals;
    root->GetComponentsInChildren(goals, true);
    for (CollectBubblesGoalWidget* goal : goals) {
      if (Image* image = goal->Image.get()) image->sprite = UiArt::Bubble(goal->colorBubbleType);
    }
  }
}

}  // namespace bg
