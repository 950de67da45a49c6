/*
 * Drives buttons, sliders, scroll views and filled images through a whole world. Taps and drags
 * are queued as pointer input and take effect as frames run, so a test steps the world before it
 * reads state that input or layout changes. Listeners count clicks or record values, which shows
 * unwanted notifications as well as missing ones. The image test instead reads pixels back from a
 * drawn frame.
 */
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "ui_test_support.h"

namespace bg {
namespace {

// Play covers x 170 to 370 and y 440 to 520, so (270, 480) hits its middle and (270, 400) falls
// below it.
class ButtonTest : public ::testing::Test {
 protected:
  ButtonTest() {
    GameObject& o = ui.Box("Play", nullptr, {0.5f, 0.5f}, {200, 80});
    image = &o.AddComponent<Image>();
    button = &o.AddComponent<Button>();
    button->onClick.AddListener([this] { ++clicks; });
  }
  testing::UiFixture ui;
  Image* image = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ButtonTest, ATapClicksOnlyWhileInteractable) {
  ui.Tap({270, 480});
  EXPECT_EQ(clicks, 1);
  ui.Tap({270, 400});  // beside it
  EXPECT_EQ(clicks, 1);
  button->interactable = false;
  ui.Tap({270, 480});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->Press());
  // The tint is read after a frame has run with the button disabled.
  ui.world.Frame(1 / 60.0);
  EXPECT_EQ(image->stateTint(), button->disabledColor);
  button->interactable = true;
  // Press clicks without pointer input: the listener has run by the time it returns, with no frame
  // between.
  EXPECT_TRUE(button->Press());
  EXPECT_EQ(clicks, 2);
  // A canvas group that is not interactable disables the buttons under it.
  ui.canvas->gameObject().AddComponent<CanvasGroup>().interactable = false;
  ui.Tap({270, 480});
  EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, PressedLooksPressedAndReleasingElsewhereCancels) {
  ui.world.input.QueuePress(0, {270, 480});
  ui.world.Frame(1 / 60.0);
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(image->stateTint(), button->pressedColor);
  ui.world.input.QueueMove(0, {270, 700});
  ui.world.Frame(1 / 60.0);
  ui.world.input.QueueRelease(0, {270, 700});
  ui.world.Frame(1 / 60.0);
  EXPECT_FALSE(button->isPressed());
  EXPECT_EQ(clicks, 0);
  // A button covered by another object does not get the tap.
  GameObject& cover = ui.Box("Cover", nullptr, {0.5f, 0.5f}, {300, 300});
  cover.AddComponent<Image>();
  ui.Tap({270, 480});
  EXPECT_EQ(clicks, 0);
}

TEST(SliderTest, TwoPositionSwitchFlipsOnTapAndSnapsAfterADrag) {
  testing::UiFixture ui;
  GameObject& o = ui.Box("Music", nullptr, {0.5f, 0.5f}, {100, 40});
  o.AddComponent<Image>();
  auto& slider = o.AddComponent<Slider>();
  // Anchored to the slider's left edge; the slider moves it through handleRect.
  GameObject& knob = ui.Box("Knob", &o.transform(), {0, 0.5f}, {30, 30});
  slider.handleRect = RectTransform::Of(knob);
  std::vector<float> changes;
  slider.onValueChanged.AddListener([&](float v) { changes.push_back(v); });
  ASSERT_TRUE(slider.IsTwoPosition());
  ui.Tap({270, 480});
  EXPECT_EQ(slider.value(), 1);
  ui.world.Frame(1 / 60.0);
  // The slider spans x 220 to 320, so value 1 puts the knob's centre on the right edge.
  EXPECT_NEAR(RectTransform::Of(knob).ScreenRect().Center().x, 320, 1e-3f);
  ui.Tap({230, 480});
  EXPECT_EQ(slider.value(), 0);
  // A drag that ends past the middle lands on that end; one that ends before goes back.
  ui.Drag({225, 480}, {285, 480});
  EXPECT_EQ(slider.value(), 1);
  // 275 is 0.55 of the way along, still past the middle, so the value stays 1 and no change is
  // reported.
  ui.Drag({315, 480}, {275, 480});
  EXPECT_EQ(slider.value(), 1);
  EXPECT_EQ(changes, (std::vector<float>{1, 0, 1}));
  // The silent set adds nothing to the three recorded changes; the clamped set from 0 to 1 adds
  // the fourth.
  slider.SetValueWithoutNotify(0);
  slider.SetValue(7);  // clamped
  EXPECT_EQ(slider.value(), 1);
  EXPECT_EQ(changes.size(), 4u);
  slider.interactable = false;
  ui.Tap({270, 480});
  EXPECT_EQ(slider.value(), 1);
}

TEST(ScrollRectTest, DraggingScrollsWithinTheContentAndButtonsInsideStillWork) {
  testing::UiFixture ui;
  GameObject& view = ui.Box("List", nullptr, {0.5f, 0.5f}, {300, 400});
  view.AddComponent<Image>();
  auto& scroll = view.AddComponent<ScrollRect>();
  GameObject& content = ui.Box("Content", &view.transform(), {0.5f, 1}, {300, 1000});
  // With anchor and pivot both at the top, anchoredPosition.y is the distance scrolled: 0 at the
  // top, and 1000 - 400 = 600 at the bottom.
  RectTransform::Of(content).pivot = {0.5f, 1};
  scroll.content = RectTransform::Of(content);
  GameObject& item = ui.Box("Item", &content.transform(), {0.5f, 1}, {280, 80}, {0, -60});
  item.AddComponent<Image>();
  int clicks = 0;
  item.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1, 1e-4f);

  // Without inertia the content must stay where the finger left it, so the 30 idle frames below
  // may not move it from 200.
  scroll.inertia = false;
  ui.Drag({270, 480}, {270, 680});  // finger up: content up
  EXPECT_NEAR(RectTransform::Of(content).anchoredPosition.y, 200, 1);
  EXPECT_EQ(clicks, 0) << "a drag is not a click";
  for (int i = 0; i < 30; ++i) ui.world.Frame(1 / 60.0);
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1 - 200.f / 600.f, 0.01f);
  // With inertia a fling carries on after the finger lifts, then stops inside the content.
  scroll.inertia = true;
  // The drag alone takes the content from 200 to about 300, so a result above 310 has to come from
  // inertia. Three steps make the finger move about 33 units a frame.
  ui.Drag({270, 480}, {270, 580}, 3);
  for (int i = 0; i < 120; ++i) ui.world.Frame(1 / 60.0);
  float y = RectTransform::Of(content).anchoredPosition.y;
  EXPECT_GT(y, 310);
  EXPECT_LE(y, 600.5f);
  // Past the top it springs back.
  ui.Drag({270, 500}, {270, 100});
  // 90 frames give the content 1.5 seconds to settle at the top.
  for (int i = 0; i < 90; ++i) ui.world.Frame(1 / 60.0);
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1, 1e-3f);
  // The check above allows an error of 0.001 x 600 = 0.6 units. Setting the position exactly
  // matters because the tap at y = 580 is on the lower edge of the item, which spans 580 to 660.
  scroll.SetVerticalNormalizedPosition(1);
  ui.Tap({270, 480 + 200 - 100});  // the item at the top of the view
  EXPECT_EQ(clicks, 1);
  // The test adds no RectMask itself, so it has to come with the ScrollRect.
  EXPECT_TRUE(view.GetComponent<RectMask>()) << "the viewport clips its content";
}

TEST(ImageTest, FillAmountDrawsPartOfTheImage) {
  testing::UiFixture ui;
  auto& rs = ui.world.GetSubsystem<RenderSystem>();
  rs.SetDrawingEnabled(true);
  // The bar fills x 0 to 100 and y 0 to 10 from the bottom left. Texture rows count from the top,
  // so row 955 runs through its middle.
  GameObject& bar = ui.Box("Bar", nullptr, {0, 0}, {100, 10}, {50, 5});
  auto& img = bar.AddComponent<Image>(Sprite::FromTexture(std::make_shared<Texture>(100, 10, 0xffffffffu), 1));
  img.type = ImageType::Filled;
  // 0.3 of 100 pixels fills x 0 to 30: 20 is white and 40 is not. From the other origin the fill
  // covers 70 to 100, which includes 90.
  img.fillAmount = 0.3f;
  const Texture& fb = rs.DrawNow();
  EXPECT_EQ(fb.At(20, 955), 0xffffffffu);
  EXPECT_NE(fb.At(40, 955), 0xffffffffu);
  img.fillOrigin = 1;
  EXPECT_EQ(rs.DrawNow().At(90, 955), 0xffffffffu);
  img.type = ImageType::Simple;
  img.SetNativeSize();
  EXPECT_EQ(RectTransform::Of(bar).size(), (Vec2{100, 10}));
  // The native size is the texture size divided by the second argument: 64 / 2 = 32 and 32 / 2 =
  // 16.
  img.sprite = Sprite::FromTexture(std::make_shared<Texture>(64, 32), 2);
  img.SetNativeSize();
  EXPECT_EQ(RectTransform::Of(bar).size(), (Vec2{32, 16}));
}

}  // namespace
}  // namespace bg
