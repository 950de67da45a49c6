/*
 * Builds the title screen out of decorated UI nodes and registers it under its scene name.
 * BuildHomeScene first has the process-wide services made, then creates camera, sound, canvas and
 * screen component, and hands the canvas or its safe area to one helper per part. The scene names
 * given at registration wait in a process-wide record until the play button is built, so
 * registration has to come before the first build if the default names are not wanted. Clicks go
 * to components in the scene, mainly the HomeScreen, while the idle motion comes from the "OnBeat"
 * helpers attached to the decorations.
 */
#include "app/home_scene.h"

#include <algorithm>
#include <cmath>

#include "app/analytics_wiring.h"
#include "app/game_services.h"
#include "editor/editor_scene.h"
#include "level/bubble_types.h"
#include "map/home_art.h"
#include "map/home_motion.h"
#include "map/home_screen.h"
#include "map/home_templates.h"
#include "map/promo_popups.h"
#include "map/scene_utilities.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/animated_button.h"
#include "ui/scene_art.h"
#include "ui/sound_player.h"
#include "ui/transition.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

// The defaults repeat those of RegisterHomeScene, so a scene built without registration still
// leads to "map" and "game".
struct SceneNames {
  std::string map = "map";
  std::string game = "game";
};

// One record for the whole process: RegisterHomeScene writes it and Buttons reads it during a
// build. Changing the names while a home scene is open therefore leaves its play button as it was
// built.
SceneNames& Names() {
  static SceneNames names;
  return names;
}

// The id under which the frame-rate counter's canvas is kept across scenes.
constexpr int kFpsCounterId = 1;

// Everything here hangs from the full canvas, not the safe area, so the scenery also fills the
// strips beside a notch. Positions are offsets from the centre.
void Backdrop(World& world, Transform* canvas) {
  GameObject& back = ui::Fill(world, "Background", canvas);
  RectTransform::Of(back).envelopeAspect = 540.f / 960.f;  // covers a screen of any shape
  ui::AddImage(back, SceneArt::Background("meadow"));
  // Clouds passing slowly.
  const Vec2 clouds[] = {{-160, 390}, {150, 300}, {40, 440}};
  // The clouds shrink, fade and speed up together: 200x90 at 0.85 opacity drifting by 8, then
  // 170x78 at 0.7 by 13, then 140x66 at 0.55 by 18.
  for (int i = 0; i < 3; ++i) {
    GameObject& cloud = ui::Node(world, "Cloud", canvas, {0.5f, 0.5f}, {200 - 30.f * i, 90 - 12.f * i}, clouds[i]);
    ui::AddImage(cloud, HomeArt::Cloud(), Color{1, 1, 1, 0.85f - 0.15f * i});
    DriftOnBeat(cloud, {8.f + 5.f * i, 0}, 0, 3, {-380, -500}, {380, 500});
  }
  // Bubbles rising from the grass.
  const ColorBubbleType colours[] = {ColorBubbleType::Blue,  ColorBubbleType::Pink,   ColorBubbleType::Yellow,
                                     ColorBubbleType::Green, ColorBubbleType::Purple, ColorBubbleType::Red,
                                     ColorBubbleType::Orange, ColorBubbleType::Blue,  ColorBubbleType::Green};
  for (int i = 0; i < 9; ++i) {
    // Remainders scatter the bubbles without a random generator, so each build gives the same
    // picture. The factor is 0 to 4, which keeps sizes between 30 and 66; bubble 1 has 37 % 5 = 2
    // and so 48.
    const float size = 30 + static_cast<float>((i * 37) % 5) * 9;
    // The columns run evenly from -230 to 226 while the height jumps about: bubble 4 starts at
    // -480 + 844 = 364, bubble 5 at -480 + 155 = -325.
    const Vec2 at{-230 + 57.f * i, -480 + static_cast<float>((i * 211) % 900)};
    GameObject& bubble = ui::Node(world, "FloatingBubble", canvas, {0.5f, 0.5f}, {size, size}, at);
    ui::AddImage(bubble, UiArt::Bubble(colours[i]), Color{1, 1, 1, 0.8f});
    // Small bubbles rise faster: the size term adds 18 for a size of 30 and takes away 3.6 for 66.
    // The base of 30 keeps the sum upward for all nine.
    DriftOnBeat(bubble, {0, 30 + 4.f * static_cast<float>(i % 4) + (60 - size) * 0.6f},
                12 + 2.f * static_cast<float>(i % 3), 2.5f + 0.3f * static_cast<float>(i % 4), {-300, -520},
                {300, 520});
  }
  // Leaves tumbling down.
  for (int i = 0; i < 5; ++i) {
    // The same remainder trick, measured down from 480: leaf 1 starts at 217, leaf 3 at -309.
    const Vec2 at{-220 + 105.f * i, 480 - static_cast<float>((i * 263) % 900)};
    GameObject& leaf = ui::Node(world, "FallingLeaf", canvas, {0.5f, 0.5f}, {40, 40}, at);
    ui::AddImage(leaf, UiArt::Leaf());
    leaf.transform().localRotation = 40.f * i;
    DriftOnBeat(leaf, {6, -(38 + 6.f * i)}, 30, 3.2f + 0.4f * i, {-300, -520}, {300, 520});
    // Leaves 0, 2 and 4 tumble and 1 and 3 spin, so neighbouring columns move differently.
    if (i % 2 == 0) {
      TumbleOnBeat(leaf, 100);  // seen from its edge now and then, as it tumbles
    } else {
      SpinOnBeat(leaf, 60);
    }
  }
}

// The name on the sign, letter by letter, each bobbing a little after the one before.
void Title(World& world, Transform* canvas) {
  // The letters become children of the sign, so they tilt and swing with it while each adds its
  // own bob.
  GameObject& sign = ui::Node(world, "Title", canvas, {0.5f, 1}, {460, 250}, {0, -175});
  ui::AddImage(sign, HomeArt::TitleSign());
  sign.transform().localRotation = -2;
  SwingOnBeat(sign, -2, 2, 2.2f);
  const ColorBubbleType colours[] = {ColorBubbleType::Blue,   ColorBubbleType::Pink, ColorBubbleType::Yellow,
                                     ColorBubbleType::Green,  ColorBubbleType::Orange, ColorBubbleType::Purple};
  // Makes one label per byte of the text, so a word must be plain single-byte characters; a
  // multi-byte letter would be cut into pieces.
  auto word = [&](const std::string& text, float y, float size, float spacing, bool bubbly) {
    const float n = static_cast<float>(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      ui::LabelStyle style = ui::TitleText(size);
      style.outlineWidth = 5;
      if (bubbly) {
        // Six colours for the six letters of "Bubble"; the remainder lets a longer word start
        // over. The mix with a quarter of white lightens each one.
        style.color = UiArt::BubbleColor(colours[i % 6]);
        style.color = Color::Lerp(style.color, Color::White(), 0.25f);
        style.outline = Color{0.3f, 0.14f, 0.05f, 1};
      } else {
        style.color = {0.62f, 0.9f, 0.3f, 1};
        style.outline = {0.12f, 0.3f, 0.06f, 1};
      }
      // Centres the word on the sign whatever its length: six letters spaced 62 run from -155 to
      // 155, five spaced 54 from -108 to 108.
      const float x = (static_cast<float>(i) - (n - 1) / 2) * spacing;
      Text& letter = ui::Label(world, "Letter", &sign.transform(), std::string(1, text[i]), {spacing + 20, size + 20},
                               {x, y}, style);
      // Even letters lean by -4 degrees and odd ones by 4.
      letter.gameObject().transform().localRotation = (static_cast<float>(i % 2) - 0.5f) * 8;
      BobOnBeat(letter.gameObject(), 7, 0.6f, 0.09f * static_cast<float>(i));
    }
  };
  word("Bubble", 8, 86, 62, true);
  word("Grove", -72, 70, 54, false);
}

// The bubble is a child of the canvas and not of the fox, so it pulses in place while the fox
// bobs. The sparkle is a child of the bubble and follows its pulse.
void Fox(World& world, Transform* canvas) {
  const Sprite& fox = SceneArt::Fox();
  const Vec2 size = fox.size() * 1.25f;
  GameObject& glow = ui::Node(world, "FoxGlow", canvas, {0.5f, 0.5f}, {320, 320}, {0, 20});
  // Held still: turning, the light behind the fox would be most of what a pose paints.
  ui::AddImage(glow, UiArt::Glow(), Color{1, 1, 1, 0.8f});
  GameObject& body = ui::Node(world, "Fox", canvas, {0.5f, 0.5f}, size, {0, 10});
  ui::AddImage(body, fox).preserveAspect = true;
  BobOnBeat(body, 12, 0.9f);
  // A bubble the fox is about to shoot, spinning on its paw.
  GameObject& ball = ui::Node(world, "FoxBubble", canvas, {0.5f, 0.5f}, {62, 62}, {92, -40});
  ui::AddImage(ball, UiArt::Bubble(ColorBubbleType::Blue));
  PulseOnBeat(ball, 1.08f, 0.9f);
  GameObject& sparkle = ui::Node(world, "Sparkle", &ball.transform(), {0.5f, 0.5f}, {26, 26}, {-14, 16});
  ui::AddImage(sparkle, UiArt::Sparkle());
  SpinOnBeat(sparkle, 360);
}

// Needs the HomeScreen to exist already, since several clicks are bound to it and it keeps a
// reference to the play button.
void Buttons(World& world, Transform* canvas, HomeScreen& screen) {
  AnimatedButton& play = ui::Button(world, "PlayButton", canvas, ButtonStyle::Green, {320, 118}, {0, -250}, "Play", 64);
  PulseOnBeat(play.gameObject(), 1.06f, 1.1f);
  auto& transition = play.gameObject().AddComponent<FirstTimeSceneTransition>();
  transition.Scene = Names().map;
  transition.s = Names().game;
  BindClick(play, transition, [](FirstTimeSceneTransition& t) { t.PerformTransition(); });
  screen.mainButton = Ref<AnimatedButton>(play);  // Enter plays

  AnimatedButton& settings =
      ui::RoundButton(world, "SettingsButton", canvas, ButtonStyle::Blue, UiArt::IconGear(), {-56, -56}, 84, {1, 1});
  BindClick(settings, screen, [](HomeScreen& s) { s.OnSettingsButtonPressed(); });

  AnimatedButton& promo =
      ui::RoundButton(world, "CrossPromotionButton", canvas, ButtonStyle::Purple, HomeArt::PromoIcon(), {80, 150}, 110,
                      {0, 0});
  ui::Label(world, "Caption", &promo.transform(), "More Games", {160, 36}, {0, -66}, ui::TitleText(24));
  auto& handler = promo.gameObject().AddComponent<CrossPromotionHandler>();
  // A plain pointer, good as long as the screen lives; both belong to the same scene.
  handler.screen = &screen;
  BindClick(promo, handler, [](CrossPromotionHandler& h) { h.OnCrossPromotionButtonClicked(); });
  SwingOnBeat(promo.gameObject(), 0, 6, 0.25f);

  AnimatedButton& editor = ui::Button(world, "EditorButton", canvas, ButtonStyle::Orange, {170, 70}, {-100, 150}, "Editor", 30, {1, 0});
  BindClick(editor, screen, [](HomeScreen& s) { Transition::LoadLevel(s.world(), kEditorSceneName, 0.6f, Color::Black()); });
}

// The label starts empty and its Text is handed to ApplicationVersion, which sits on the same
// object.
void Labels(World& world, Transform* canvas) {
  ui::LabelStyle small = ui::TitleText(20);
  small.alignment = TextAnchor::MiddleRight;
  Text& version = ui::Label(world, "Version", canvas, "", {200, 30}, {-104, 22}, small, {1, 0});
  version.gameObject().AddComponent<ApplicationVersion>().versionText = Ref<Text>(version);
}

// The frame-rate counter: its own canvas over every scene, kept across loads once.
void FpsCounter(World& world) {
  GameObject& canvasObject = world.CreateObject("FpsCanvas");
  auto& canvas = canvasObject.AddComponent<Canvas>();
  // Far above the home canvas, whose order is 100.
  canvas.order = 2000;
  RectTransform::Of(canvasObject);
  // Each build of the home scene comes through here again, so the fixed id is what marks a second
  // counter as the same one.
  canvasObject.AddComponent<DDOL>().id = kFpsCounterId;
  ui::LabelStyle style = ui::TitleText(20);
  style.alignment = TextAnchor::MiddleLeft;
  Text& text = ui::Label(world, "Fps", &canvasObject.transform(), "", {180, 30}, {100, -20}, style, {0, 1});
  auto& fps = canvasObject.AddComponent<SetFps>();
  fps.textFps = Ref<Text>(text);
}

// Drops the returned screen, which a registered builder has no use for.
void BuildScene(World& world) { BuildHomeScene(world); }

}  // namespace

// The order matters: the screen component comes before the buttons that bind to it, and the canvas
// before all the parts placed on it.
HomeScreen& BuildHomeScene(World& world) {
  EnsureGameServices(world);
  // Opened after the services are made, so they stay outside it; it covers all the scene's own
  // objects and closes on return.
  World::BuildScope scope(world);
  GameObject& camera = world.CreateObject("Main Camera");
  camera.AddComponent<Camera>().backgroundColor = Color{0.55f, 0.8f, 0.95f, 1};

  GameObject& services = world.CreateObject("HomeServices");
  services.AddComponent<SoundSystem>();
  world.CreateObject("BackgroundMusic").AddComponent<BackgroundMusic>();

  GameObject& canvasObject = world.CreateObject("Canvas");
  canvasObject.AddComponent<Canvas>().order = 100;
  RectTransform::Of(canvasObject);
  Transform* c = &canvasObject.transform();

  GameObject& screenObject = world.CreateObject("HomeScreen");
  auto& screen = screenObject.AddComponent<HomeScreen>();
  ConnectAnalytics(screen);
  screen.Canvas = ObjRef(canvasObject);

  Backdrop(world, c);
  // The sign and the buttons at the edges keep clear of a notch and a home bar.
  GameObject& safe = ui::Fill(world, "SafeArea", c);
  RectTransform::Of(safe).insideSafeArea = true;
  Title(world, &safe.transform());
  Fox(world, c);
  Buttons(world, &safe.transform(), screen);
  Labels(world, &safe.transform());
  FpsCounter(world);
  return screen;
}

// A second call replaces both names for later builds. The map, game and editor scenes the buttons
// lead to are not registered here and need their own registration.
void RegisterHomeScene(World& world, std::string mapScene, std::string gameScene) {
  Names().map = std::move(mapScene);
  Names().game = std::move(gameScene);
  RegisterHomePopupTemplates();
  world.RegisterScene(kHomeSceneName, BuildScene);
}

}  // namespace bg
