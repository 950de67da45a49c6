/*
 * Opens the settings popup in a headless world over an in-memory preference store and follows
 * values both ways. Stored switches must appear on the sliders, and moving a slider must write its
 * preference at once. The progress reset comes last, since it changes the stored progress and
 * disables its own button.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/headless/headless_app.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"
#include "ui/popup_templates.h"
#include "ui/settings_popup.h"
#include "ui/sound_player.h"

namespace bg::test {
namespace {

TEST(SettingsPopup, SwitchesShowTheStoredSettingsAndResetWorksOnce) {
  MemoryPreferences prefs;
  Preferences::SetStore(&prefs);
  {
    // The inner block destroys the app while the preference store is still installed.
    HeadlessApp app;
    World& w = app.world();
    RegisterPopupTemplates();
    GameObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    RectTransform::Of(canvas);
    auto& screen = w.CreateObject("Screen").AddComponent<BaseScreen>();
    screen.Canvas = ObjRef(canvas);
    w.CreateObject("Sound").AddComponent<SoundSystem>();  // a fresh install: both on
    // Written after the sound system has set its defaults: sound becomes 0, while music keeps the
    // default 1 expected below.
    Preferences::SetInt("sound_enabled", 0);
    Preferences::SetInt("color_blind_enabled", 1);
    // Levels 30 and 31 sit on either side of the last level the reset clears.
    for (int level : {1, 2, 30, 31}) Preferences::SetInt("level_stars_" + std::to_string(level), 3);
    Preferences::SetInt("last_selected_level", 7);
    screen.OpenPopup("Popups/SettingsPopup");
    app.Step(5);
    auto* popup = screen.TopPopup<SettingsPopup>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->soundSlider->value(), 0);
    EXPECT_EQ(popup->musicSlider->value(), 1);
    EXPECT_EQ(popup->colorBlindSlider->value(), 1);

    // Each slider moves to the opposite of its opening value, so a missing write would show.
    popup->soundSlider->SetValue(1);
    EXPECT_EQ(Preferences::GetInt("sound_enabled", -1), 1);
    popup->musicSlider->SetValue(0);
    EXPECT_EQ(Preferences::GetInt("music_enabled", -1), 0);
    popup->colorBlindSlider->SetValue(0);
    EXPECT_EQ(Preferences::GetInt("color_blind_enabled", -1), 0);

    popup->OnResetProgressButtonPressed();
    EXPECT_EQ(Preferences::GetInt("last_selected_level", -1), 0);
    EXPECT_EQ(Preferences::GetInt("next_level", -1), 0);
    for (int level : {1, 2, 30}) EXPECT_FALSE(Preferences::HasKey("level_stars_" + std::to_string(level)));
    EXPECT_EQ(Preferences::GetInt("level_stars_31", 0), 3) << "stars beyond level 30 stay";
    EXPECT_FALSE(popup->resetProgressButton->Interactable);
    Resources::ClearTemplates();
  }
  Preferences::SetStore(nullptr);
}

}  // namespace
}  // namespace bg::test
