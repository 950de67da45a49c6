/*
 * Opens the settings popup in a headless world and works it through its sliders and buttons,
 * checking what ends up in the preferences and the player record. Stored values are laid down
 * first, so the popup and the data manager start from a known state. One scene serves the whole
 * test, so order matters: the switches come first, then a reset that is declined, then one that is
 * accepted.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "account/data_manager.h"
#include "level/game_configuration.h"
#include "platform/backend/headless/headless_app.h"
#include "support/content_fixture.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "ui/alert_popup.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"
#include "ui/popup_templates.h"
#include "ui/settings_popup.h"
#include "ui/sound_player.h"

namespace bg::test {
namespace {

// The base fixture supplies `dir`, the content folder the test fills with level files.
class SettingsPopupTest : public ContentFixture {
 protected:
  SettingsPopupTest() : ContentFixture("bg_settings_") {}
};

TEST_F(SettingsPopupTest, SwitchesShowTheStoredSettingsAndResetAsksThenWorksOnce) {
  // The shipped levels bound the stars a reset clears.
  for (int n = 1; n <= 40; ++n) std::ofstream(dir / "levels" / (std::to_string(n) + ".json")) << "{}";
  {
    HeadlessApp app;
    World& w = app.world();
    GameObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    RectTransform::Of(canvas);
    auto& screen = w.CreateObject("Screen").AddComponent<BaseScreen>();
    screen.Canvas = ObjRef(canvas);
    w.CreateObject("Sound").AddComponent<SoundSystem>();  // a fresh install: both on
    // Only the sound is turned off. Music keeps the fresh-install setting, which is why its slider
    // is expected at 1 below.
    Preferences::SetInt("sound_enabled", 0);
    Preferences::SetInt("color_blind_enabled", 1);
    // Levels 30 and 31 lie well past the player's next level, 9, so a reset that cleared only the
    // levels reached would be caught.
    for (int level : {1, 2, 30, 31}) Preferences::SetInt("level_stars_" + std::to_string(level), 3);
    Preferences::SetInt("num_coins", 700);
    Preferences::SetString("PlayerData", R"({"coin":700,"nextLevel":9,"boosterList":[1,2,3,4,5]})");
    GameConfiguration config;
    // Added after PlayerData is stored, so that it loads this record; the check for level 9 below
    // relies on it.
    auto& dm = w.CreateObject("Data").AddComponent<DataManager>(config);
    Preferences::SetInt("last_selected_level", 7);
    screen.OpenPopup("Popups/SettingsPopup");
    app.Step(5);
    auto* popup = screen.TopPopup<SettingsPopup>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->soundSlider->value(), 0);
    EXPECT_EQ(popup->musicSlider->value(), 1);
    EXPECT_EQ(popup->colorBlindSlider->value(), 1);

    // Setting the slider's value runs its change handler, so the preference is expected at once,
    // with no frame between.
    popup->soundSlider->SetValue(1);
    EXPECT_EQ(Preferences::GetInt("sound_enabled", -1), 1);
    popup->musicSlider->SetValue(0);
    EXPECT_EQ(Preferences::GetInt("music_enabled", -1), 0);
    popup->colorBlindSlider->SetValue(0);
    EXPECT_EQ(Preferences::GetInt("color_blind_enabled", -1), 0);

    // Reset asks first: "No" changes nothing, "Yes" resets once.
    auto top = [&] { return screen.TopPopup<Popup>(); };
    popup->OnResetProgressButtonPressed();
    popup->OnResetProgressButtonPressed();  // a second tap while the question opens
    app.Step(2);
    auto* confirm = screen.TopPopup<ConfirmationPopup>();
    ASSERT_TRUE(confirm);
    // The settings popup and a single question above it; a second question would make three.
    EXPECT_EQ(screen.popupCount(), 2) << "one question";
    EXPECT_EQ(confirm->primary(), SettingsPopup::kResetQuestion);
    // Closing the question counts as "No".
    confirm->OnCloseButtonPressed();
    app.Step(2);
    EXPECT_EQ(top(), popup);
    EXPECT_EQ(dm.GetNextLevel(), 9);
    EXPECT_EQ(Preferences::GetInt("level_stars_2", 0), 3);

    popup->OnResetProgressButtonPressed();
    app.Step(2);
    // Fetched again, because the earlier pointer belonged to the question that was closed.
    confirm = screen.TopPopup<ConfirmationPopup>();
    ASSERT_TRUE(confirm);
    confirm->OnAcceptButtonPressed();
    app.Step(2);
    auto* alert = screen.TopPopup<AlertPopup>();
    ASSERT_TRUE(alert) << "the player is told";
    EXPECT_EQ(alert->text(), SettingsPopup::kResetDone);
    EXPECT_EQ(dm.GetNextLevel(), 1);
    EXPECT_EQ(dm.playerData().boosterList, (std::vector<int>{1, 2, 3, 4, 5})) << "boosters stay";
    EXPECT_EQ(Preferences::GetInt("num_coins", 0), 700) << "coins stay";
    EXPECT_FALSE(Preferences::HasKey("last_selected_level"));
    // The keys must be gone altogether, not set to 0.
    for (int level : {1, 2, 30, 31}) EXPECT_FALSE(Preferences::HasKey("level_stars_" + std::to_string(level))) << level;
    // The button stays disabled, so this popup offers no second reset.
    EXPECT_FALSE(popup->resetProgressButton->Interactable);
  }
}

}  // namespace
}  // namespace bg::test
