// Opens the real game scene headless and writes the screenshots of the special bubbles' cards
// (docs/screenshots/card-*.png): level 13 as a new player sees it two seconds in, every other
// card over the same level, and the note of a locked booster on level 3.
// Usage: bubble_cards_screenshots_helper OUTPUT_DIR
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/game_scene.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/render/render_system.h"
#include "platform/storage/preferences.h"
#include "ui/animated_button.h"
#include "ui/bubble_cards.h"
#include "ui/game_screen.h"

namespace bg {
namespace {

struct Session {
  MemoryPreferences prefs;
  HeadlessApp app{1.0 / 60.0};
  GameScene scene;
  RenderSystem* render = nullptr;

  explicit Session(int nextLevel) {
    Preferences::SetStore(&prefs);
    Preferences::SetString("PlayerData", "{\"coin\":250,\"nextLevel\":" + std::to_string(nextLevel) +
                                             ",\"boosterList\":[3,3,3,3,3]}");
    World& w = app.world();
    render = &w.GetSubsystem<RenderSystem>();
    render->SetScreenSize(540, 960);
    render->SetDrawingEnabled(true);
    RegisterGameScene(w);
    SetGameSceneOpensNextLevel(true);
    scene = BuildGameSceneParts(w);
  }
  ~Session() { Preferences::SetStore(nullptr); }
  GameScreen& screen() { return *scene.screen; }
  void Shot(const std::string& file) {
    render->DrawNow();
    render->SavePng(file);
    std::printf("wrote %s\n", file.c_str());
  }
};

std::string FileName(BubbleCard card) {
  std::string name;
  for (char c : std::string(GetBubbleCardText(card).name)) {
    name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return "card-" + name + ".png";
}

}  // namespace
}  // namespace bg

int main(int argc, char** argv) {
  using namespace bg;
  const std::string out = argc > 1 ? argv[1] : ".";
  std::filesystem::create_directories(out);
  {
    Session s(13);
    s.app.RunFor(2.8);  // the goals, then the first of the level's two cards
    BubbleCardPopup* first = s.screen().TopPopup<BubbleCardPopup>();
    if (!first) {
      std::printf("level 13 showed no card\n");
      return 1;
    }
    s.Shot(out + "/" + FileName(first->card));
    first->OnOkButtonPressed();
    s.app.RunFor(1.2);
    BubbleCardPopup* second = s.screen().TopPopup<BubbleCardPopup>();
    if (!second) {
      std::printf("level 13 showed no second card\n");
      return 1;
    }
    s.Shot(out + "/" + FileName(second->card));
    second->OnOkButtonPressed();
    s.app.RunFor(1.2);
    // The other cards, each over the same level.
    for (int i = 0; i < kNumBubbleCards; ++i) {
      const auto card = static_cast<BubbleCard>(i);
      if (card == BubbleCard::HorizontalBomb || card == BubbleCard::ColorBomb) continue;
      s.screen().OpenPopup<BubbleCardPopup>(std::string(BubbleCardPopup::kPath),
                                            [card](BubbleCardPopup& p) { p.Initialize(card); });
      s.app.RunFor(1.0);
      s.Shot(out + "/" + FileName(card));
      s.screen().CloseCurrentPopup();
      s.app.RunFor(1.0);
    }
  }
  {
    Session s(3);
    s.app.RunFor(2.5);
    for (GameObject* root : s.app.world().roots()) {
      if (Transform* t = root->transform().Find("BoosterBar/BoosterSuperAim")) {
        if (auto* b = t->gameObject().GetComponent<AnimatedButton>()) b->OnPointerClick(0);
      }
    }
    s.app.RunFor(0.6);
    s.Shot(out + "/booster-locked-note.png");
  }
  return 0;
}
