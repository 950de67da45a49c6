// Opens the home scene headless and writes its screenshots: the home screen on a first start
// (with the privacy popup over it), the home screen of a returning player, and the rating and
// offer popups. Usage: home_screenshots_helper OUTPUT_DIR
#include <string>

#include "app/home_scene.h"
#include "economy/reward_system.h"
#include "map/home_screen.h"
#include "platform/storage/preferences.h"
#include "support/screenshot_session.h"
#include "ui/popup_templates.h"

namespace bg {
namespace {

struct Session : test::ScreenshotSession {
  HomeScreen* screen = nullptr;

  explicit Session(bool returning) {
    if (returning) {
      Preferences::SetInt("PrivacyPolicy", 1);
      Preferences::SetInt("AdFreeBoosters", 1);
      Preferences::SetInt("last_selected_level", 5);
    }
    World& w = app.world();
    RegisterPopupTemplates();
    RegisterHomeScene(w);
    w.CreateObject("Rewards").AddComponent<RewardSystem>();
    screen = &BuildHomeScene(w);
  }
};

}  // namespace
}  // namespace bg

int main(int argc, char** argv) {
  using namespace bg;
  const std::string out = test::OutputFolder(argc, argv);
  {
    Session s(false);
    s.app.RunFor(1.5);
    s.Shot(out + "/home-first-start-privacy.png");
  }
  {
    Session s(true);
    s.app.RunFor(2.0);
    s.Shot(out + "/home.png");
    s.screen->OpenPopup("Popups/RateUsPopup");
    s.app.RunFor(1.0);
    s.Shot(out + "/rate-us-popup.png");
    s.screen->CloseCurrentPopup();
    s.app.RunFor(1.0);
    s.screen->OpenPopup("Popups/OfferPopup");
    s.app.RunFor(1.0);
    s.Shot(out + "/offer-popup.png");
  }
  return 0;
}
