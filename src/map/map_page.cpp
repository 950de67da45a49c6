/*
 * Builds the map's scene objects: one page at a time from its level range and the layout, the fox
 * marker, and the popup that lists the chapters. PathPoint turns a level's place on the page into
 * a position, and ground borders, decorations, stones, buttons and signs are all placed from it,
 * so they move together. A page is laid down back to front, ground first and signs last, because
 * later siblings cover earlier ones. The builders also wire the references that the page, button
 * and popup components hold, and the lists must be filled before SetButton or SetDataString is
 * called.
 */
#include "map/map_page.h"

#include <algorithm>
#include <cmath>

#include "map/level_map.h"
#include "map/map_art.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/tween/tweens.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scroll_rect.h"
#include "ui/animated_button.h"
#include "ui/painter.h"
#include "ui/scene_art.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

using ui::OnClick;

using paint::Hash;

// Gives the theme by reference, either from the layout itself or from the static fallback, so the
// result must not outlive the layout. A level that no chapter holds takes the first theme in
// MapFile::Themes(), which therefore must not be empty.
const std::string& ThemeAt(const MapLayout& layout, int level) {
  static const std::string fallback = MapFile::Themes().front();
  const MapChapter* c = layout.ChapterOf(level);
  return c ? c->theme : fallback;
}

ui::LabelStyle NumberStyle(Color outline) {
  ui::LabelStyle s = ui::TitleText(34);
  s.outline = outline;
  s.outlineWidth = 3;
  return s;
}

// `at` is measured from the bottom middle of the content, the same frame PathPoint uses. The parts
// are added back to front: shadow, ring, face, numbers, lock, stars. The three numbers start as
// empty texts, and this function only stores references to them in the button.
LevelButton& BuildButton(World& world, Transform* content, int level, Vec2 at) {
  GameObject& root = ui::Node(world, "Level" + std::to_string(level), content, {0.5f, 0}, {92, 92}, at);
  auto& button = root.AddComponent<LevelButton>();
  button.NumLevel = level;
  button.currentButtonSprite = MapArt::LevelButton(MapButtonArt::Current);
  button.playedButtonSprite = MapArt::LevelButton(MapButtonArt::Played);
  button.lockedButtonSprite = MapArt::LevelButton(MapButtonArt::Locked);
  button.yellowStarSprite = UiArt::Star();
  button.greyStarSprite = UiArt::StarOff();
  Transform* t = &root.transform();
  GameObject& shadow = ui::Node(world, "Shadow", t, {0.5f, 0.5f}, {84, 30}, {0, -38});
  ui::AddImage(shadow, MapArt::Shadow());
  GameObject& ring = ui::Node(world, "Ring", t, {0.5f, 0.5f}, {150, 150}, {});
  ui::AddImage(ring, UiArt::Glow(), Color{1, 0.85f, 0.4f, 1});
  // The last two arguments add up to kStillScreenBeat, so a change to one 1.1 needs the same
  // change in the other.
  ui::PulseInPoses(ring, 1.12f, 1.1f, ui::kStillScreenBeat - 1.1f);
  button.ring = ObjRef(ring);
  GameObject& face = ui::Node(world, "Face", t, {0.5f, 0.5f}, {92, 92}, {});
  Image& image = ui::AddImage(face, button.lockedButtonSprite);
  // The face takes the touch, while the AnimatedButton that answers it sits on the root.
  image.raycastTarget = true;
  button.buttonImage = Ref<Image>(image);
  button.numLevelTextBlue =
      Ref<Text>(ui::Label(world, "NumberBlue", t, "", {84, 50}, {0, 2}, NumberStyle(Color{0.05f, 0.3f, 0.6f, 1})));
  button.numLevelTextPink =
      Ref<Text>(ui::Label(world, "NumberPink", t, "", {84, 50}, {0, 2}, NumberStyle(Color{0.6f, 0.1f, 0.35f, 1})));
  // A locked level shows its number too, greyed, with the lock at its foot.
  ui::LabelStyle locked = NumberStyle(Color{0.25f, 0.25f, 0.3f, 1});
  locked.color = Color{0.82f, 0.82f, 0.86f, 1};
  button.numLevelTextLocked = Ref<Text>(ui::Label(world, "NumberLocked", t, "", {84, 50}, {0, 6}, locked));
  GameObject& lock = ui::Node(world, "Lock", t, {0.5f, 0.5f}, {34, 34}, {0, -34});
  ui::AddImage(lock, UiArt::Lock());
  button.lockIcon = ObjRef(lock);
  const Vec2 starAt[] = {{-32, 44}, {0, 54}, {32, 44}};
  const float starRot[] = {16, 0, -16};
  // Pointers to the button's own fields let one loop build and wire all three stars; the outer two
  // sit 10 units lower and tilt by 16 degrees in opposite directions.
  Ref<Image>* stars[] = {&button.star1, &button.star2, &button.star3};
  for (int i = 0; i < 3; ++i) {
    GameObject& s = ui::Node(world, "Star" + std::to_string(i + 1), t, {0.5f, 0.5f}, {34, 34}, starAt[i]);
    s.transform().localRotation = starRot[i];
    *stars[i] = Ref<Image>(ui::AddImage(s, UiArt::StarOff()));
  }
  ui::AddPressAnimation(root);
  OnClick(root.AddComponent<AnimatedButton>(), button, [](LevelButton& b) { b.OnButtonPressed(); });
  return button;
}

void BuildSign(World& world, Transform* content, const std::string& name, Vec2 at) {
  GameObject& post = ui::Node(world, "SignPost", content, {0.5f, 0}, {14, 60}, at + Vec2{0, -34});
  ui::AddImage(post, Sprite{}, Color{0.42f, 0.25f, 0.1f, 1});
  GameObject& board = ui::Node(world, "ChapterSign", content, {0.5f, 0}, {210, 58}, at);
  ui::AddImage(board, MapArt::Sign(), Color::White(), true);
  ui::LabelStyle style = ui::TitleText(24);
  style.outline = {0.3f, 0.15f, 0.05f, 1};
  ui::Label(world, "Name", &board.transform(), name, {196, 44}, {0, 2}, style);
}

}  // namespace

// Levels are separated by one step fewer than their number: 20 levels give 250 + 330 + 132 * 19 =
// 3088 units. The max keeps an empty page at the bare margins, 580, the same as a page with one
// level.
float MapPageGeometry::Height(int levels) {
  return kBottom + kTop + kStep * static_cast<float>(std::max(0, levels - 1));
}

// A sine wave swings x between -150 and 150 while y climbs evenly. Index 0 lands near (85, 250)
// and index 1 near (149, 382). Since y is linear in the index, the index can be recovered from a
// height, which the decorations rely on.
Vec2 MapPageGeometry::PathPoint(float index) {
  return {kAmplitude * std::sin(index * 0.85f + 0.6f), kBottom + kStep * index};
}

LevelMap& BuildLevelMapPage(World& world, Transform* parent, const MapPage& page, const MapLayout& layout) {
  using G = MapPageGeometry;
  const int first = page.firstLevel;
  // The count is capped, and lastLevelOfMap follows from it rather than from the page: a page of
  // levels 1 to 150 builds 100 buttons and ends at level 100.
  const int count = std::clamp(page.lastLevel - page.firstLevel + 1, 0, MapFile::kMaxLevelsPerPage);
  const float height = G::Height(count);

  GameObject& root = ui::Fill(world, "LevelMap" + std::to_string(first), parent);
  root.SetActive(false);
  auto& map = root.AddComponent<LevelMap>();
  map.fistLevelOfMap = first;
  map.lastLevelOfMap = first + count - 1;
  // The whole view takes drags (the ground has no picture under every point).
  Image& hit = ui::AddImage(root, Sprite{}, Color{0, 0, 0, 0});
  hit.raycastTarget = true;
  auto& scroll = root.AddComponent<ScrollRect>();
  scroll.decelerationRate = 0.08f;
  scroll.elasticity = 0.12f;
  map.scrollRect = Ref<ScrollRect>(scroll);

  GameObject& contentObject = world.CreateObject("Content", &root.transform());
  auto& content = RectTransform::Of(contentObject);
  // The content hangs from the top edge of the view and stretches to its width, so position zero
  // shows the page's upper end. Its children are anchored to its bottom edge instead, which lets
  // their y count upwards as PathPoint does.
  content.anchorMin = {0, 1};
  content.anchorMax = {1, 1};
  content.pivot = {0.5f, 1};
  content.sizeDelta = {0, height};
  content.anchoredPosition = {};
  scroll.content = Ref<RectTransform>(content);
  map.content = Ref<RectTransform>(content);
  Transform* c = &contentObject.transform();

  // The ground of each chapter's stretch, bottom up; a stretch starts halfway between its first
  // level and the one before, and its tiles reach over the next stretch's start (covered by it).
  auto stretchStart = [&](int index) { return index == 0 ? 0.f : G::PathPoint(static_cast<float>(index) - 0.5f).y; };
  // A new stretch begins where the theme or the chapter changes, so two neighbouring chapters with
  // the same theme still get a border and a sign. Index 0 is included even when its chapter began
  // on an earlier page.
  std::vector<int> starts;  // page indexes where a chapter begins
  for (int i = 0; i < count; ++i) {
    if (i == 0 || ThemeAt(layout, first + i) != ThemeAt(layout, first + i - 1) ||
        layout.ChapterOf(first + i) != layout.ChapterOf(first + i - 1)) {
      starts.push_back(i);
    }
  }
  for (size_t s = 0; s < starts.size(); ++s) {
    const std::string& theme = ThemeAt(layout, first + starts[s]);
    const float y0 = stretchStart(starts[s]);
    // The last stretch runs to the page's top. A start at index 10 lies at 250 + 132 * 9.5 = 1504.
    // A single stretch of 3088 units takes tiles at 0, 1078 and 2156, the last one reaching past
    // the top.
    const float y1 = s + 1 < starts.size() ? stretchStart(starts[s + 1]) : height;
    // Tiles overlap by two units (no seam) and keep their painted size (drawn without scaling).
    for (float y = y0; y < y1; y += MapArt::kGroundHeight - 2) {
      GameObject& tile = world.CreateObject("Ground", c);
      auto& rt = RectTransform::Of(tile);
      rt.anchorMin = {0, 0};
      rt.anchorMax = {1, 0};
      rt.pivot = {0.5f, 0};
      rt.sizeDelta = {0, MapArt::kGroundHeight};
      rt.anchoredPosition = {0, y};
      ui::AddImage(tile, MapArt::Ground(theme));
    }
    // The first stretch starts at the page's bottom edge, where there is no border to plant.
    if (s > 0) {
      // A hedge of the new theme's plants along the border.
      for (int k = 0; k < 6; ++k) {
        const float fk = static_cast<float>(k);
        const Sprite& plant = MapArt::Decoration(theme, k % 2 == 0 ? 3 : 0);
        ui::Picture(world, "Hedge", c, plant, {-250 + fk * 100, y0 - 30 + 20 * Hash(fk, y0)}, 0.75f, {0.5f, 0});
      }
    }
  }

  // Decorations either side of the path, drawn from the top down so nearer ones overlap.
  struct Deco {
    Vec2 at;
    // Points at MapArt's shared sprite, which must stay in place until the pictures are made
    // below.
    const Sprite* sprite;
  };
  std::vector<Deco> decorations;
  for (int i = 0; i < count; ++i) {
    const std::string& theme = ThemeAt(layout, first + i);
    for (int k = 0; k < 3; ++k) {
      // The hashes are fed the level number, not the index on the page, so a level's surroundings
      // don't depend on where its page starts. The second argument differs for each use, to keep
      // side, height, distance and variant from moving together.
      const float fi = static_cast<float>(first + i), fk = static_cast<float>(k);
      // The first try goes left, the second right, and the third to a side picked by the hash.
      const float side = k == 0 ? -1.f : k == 1 ? 1.f : (Hash(fi, 9) < 0.5f ? -1.f : 1.f);
      const float y = G::PathPoint(static_cast<float>(i)).y + (Hash(fi, fk + 1) - 0.5f) * G::kStep;
      const float x = side * (175 + 70 * Hash(fi, fk + 5));
      // Inverts PathPoint's y to find where the path runs at this height. With the path at x =
      // 149, a plant at 200 is only 51 away and is dropped, while one at -200 stays; a level can
      // therefore have fewer than three.
      const float pathX = G::PathPoint((y - G::kBottom) / G::kStep).x;
      if (std::fabs(x - pathX) < 120) continue;
      // The hash has to stay below 1 here: a value of 1 would give variant 4, past the last one,
      // 3.
      const int variant = static_cast<int>(Hash(fi, fk + 7) * MapArt::kDecorations);
      decorations.push_back({{x, y}, &MapArt::Decoration(theme, variant)});
    }
  }
  std::sort(decorations.begin(), decorations.end(), [](const Deco& a, const Deco& b) { return a.at.y > b.at.y; });
  for (const Deco& d : decorations) {
    ui::Picture(world, "Decoration", c, *d.sprite, d.at, 1, {0.5f, 0});
  }

  // The path: stepping stones between the buttons (and a little way past both ends).
  const float from = first == 1 ? 0.f : -0.6f, to = static_cast<float>(count - 1) + 0.6f;
  for (float u = from; u <= to + 1e-3f; u += 0.125f) {
    const float nearest = std::round(u);
    // Leaves room for the buttons. Between indexes 0 and 1 on the first page, stones land at
    // 0.375, 0.5 and 0.625, and the other eighths are skipped as too close.
    if (std::fabs(u - nearest) < 0.32f && nearest >= 0 && nearest <= static_cast<float>(count - 1)) continue;
    // Stones beyond either end have no level of their own, so the clamp gives them the theme of
    // the nearest one on the page.
    const int level = first + static_cast<int>(std::clamp(nearest, 0.f, static_cast<float>(count - 1)));
    ui::Picture(world, "Stone", c, MapArt::PathStone(ThemeAt(layout, level)), G::PathPoint(u) - Vec2{0, 9}, 1.0f, {0.5f, 0});
  }

  for (int i = 0; i < count; ++i) {
    map.buttons.push_back(Ref<LevelButton>(BuildButton(world, c, first + i, G::PathPoint(static_cast<float>(i)))));
  }
  // Called only now, with the button list complete and in level order.
  map.SetButton();
  for (int start : starts) {
    // Only a chapter that really begins here gets a sign; one carried over from an earlier page
    // does not.
    if (const MapChapter* chapter = layout.ChapterOf(first + start); chapter && chapter->firstLevel == first + start) {
      const Vec2 p = G::PathPoint(static_cast<float>(start));
      // The sign stands on the side away from the button's swing: a button at x = 85 puts it at
      // -65.
      BuildSign(world, c, chapter->name, {p.x > 0 ? p.x - 150 : p.x + 150, p.y - 10});
    }
  }
  return map;
}

// The shadow's centre is 46 units down, at the lower edge of the 92-unit fox, and it is added
// first so that the fox covers it.
GameObject& BuildLevelAvatar(World& world, Transform* parent) {
  GameObject& root = ui::Node(world, "LevelAvatar", parent, {0.5f, 0}, {100, 100}, {});
  root.AddComponent<LevelAvatar>();
  GameObject& shadow = ui::Node(world, "Shadow", &root.transform(), {0.5f, 0.5f}, {60, 20}, {0, -46});
  ui::AddImage(shadow, MapArt::Shadow());
  GameObject& fox = ui::Node(world, "Fox", &root.transform(), {0.5f, 0.5f}, {92, 92}, {});
  ui::AddImage(fox, SceneArt::Fox());
  return root;
}

namespace {

GameObject& BuildChapterPopup(World& world, Transform* parent) {
  const LevelManpHandler* handler = world.FindComponent<LevelManpHandler>();
  // A copy of the chapters is enough, since the popup keeps its own names and texts. Without a
  // handler in the world the list is simply empty.
  const std::vector<MapChapter> chapters = handler ? handler->layout.chapters : std::vector<MapChapter>{};
  const int n = static_cast<int>(chapters.size());
  constexpr float kRow = 96;
  // The window fits one to five rows and longer lists scroll: seven chapters give a 480-unit view
  // over 672 units of content.
  const float listHeight = kRow * static_cast<float>(std::clamp(n, 1, 5));

  GameObject& root = ui::PopupRoot(world, "ChapterPopup", parent);
  GameObject& body = ui::DialogBody(world, root, {470, listHeight + 150}, "Chapters");
  auto& popup = root.AddComponent<ChapterHandler>();
  Transform* b = &body.transform();
  GameObject& viewport = ui::Node(world, "List", b, {0.5f, 0.5f}, {420, listHeight}, {0, -18});
  ui::AddImage(viewport, Sprite{}, Color{0, 0, 0, 0}).raycastTarget = true;
  auto& scroll = viewport.AddComponent<ScrollRect>();
  GameObject& listContent = world.CreateObject("Content", &viewport.transform());
  auto& rt = RectTransform::Of(listContent);
  rt.anchorMin = {0, 1};
  rt.anchorMax = {1, 1};
  rt.pivot = {0.5f, 1};
  rt.sizeDelta = {0, kRow * static_cast<float>(n)};
  scroll.content = Ref<RectTransform>(rt);
  for (int i = 0; i < n; ++i) {
    const MapChapter& chapter = chapters[static_cast<size_t>(i)];
    // Rows hang from the content's top by their centres, at -48, -144 and so on; being 10 units
    // shorter than kRow, they leave a gap between them.
    GameObject& row = ui::Node(world, "Chapter" + std::to_string(i + 1), &listContent.transform(), {0.5f, 1}, {410, kRow - 10},
                               {0, -kRow * (static_cast<float>(i) + 0.5f)});
    ui::AddImage(row, UiArt::InsetPanel(), Color::White(), true);
    auto& item = row.AddComponent<ChapterItem>();
    item.chapterStartLevelNumber = chapter.firstLevel;
    // A tap on a chapter goes to its page.
    ui::AddPressAnimation(row);
    // The tap passes the chapter's index by value, so rows must be added in the layout's order.
    OnClick(row.AddComponent<AnimatedButton>(), popup, [i](ChapterHandler& p) { p.OnChapterPressed(i); });
    GameObject& badge = ui::Node(world, "Badge", &row.transform(), {0, 0.5f}, {70, 70}, {46, 0});
    ui::AddImage(badge, MapArt::Ground(chapter.theme));
    ui::Picture(world, "Plant", &badge.transform(), MapArt::Decoration(chapter.theme, 0), {0, 2}, 0.6f);
    ui::LabelStyle left = ui::DarkText(28);
    left.alignment = TextAnchor::MiddleLeft;
    item.ChapterName = Ref<Text>(ui::Label(world, "Name", &row.transform(), "", {290, 36}, {40, 14}, left));
    ui::LabelStyle small = ui::DarkText(22);
    small.alignment = TextAnchor::MiddleLeft;
    small.color = {0.5f, 0.35f, 0.2f, 1};
    item.LevelNumber = Ref<Text>(ui::Label(world, "Levels", &row.transform(), "", {290, 30}, {40, -18}, small));
    GameObject& overlay = ui::Fill(world, "BlackOverlay", &row.transform());
    ui::AddImage(overlay, UiArt::DarkPill(), Color{0.1f, 0.05f, 0.1f, 0.8f}, true);
    ui::Picture(world, "Lock", &overlay.transform(), UiArt::Lock(), {150, 0}, 1.1f);
    item.blackOverlay = ObjRef(overlay);
    // These three lists run in parallel: entry i of each belongs to chapter i, so they must grow
    // together.
    popup.chapterItems.push_back(Ref<ChapterItem>(item));
    popup.ChapterNames.push_back(chapter.name);
    popup.LevelNumbers.push_back(chapter.firstLevel == chapter.lastLevel
                                     ? "Level " + std::to_string(chapter.firstLevel)
                                     : "Levels " + std::to_string(chapter.firstLevel) + " - " + std::to_string(chapter.lastLevel));
  }
  // Must follow the loop, because the items and their strings are only complete here.
  popup.SetDataString();
  OnClick(ui::Button(world, "OkButton", b, ButtonStyle::Green, {200, 72}, {0, -listHeight / 2 - 58}, "OK", 34), popup,
          [](ChapterHandler& p) { p.OnCloseButtonPressed(); });
  OnClick(ui::CloseButton(world, body), popup, [](ChapterHandler& p) { p.OnCloseButtonPressed(); });
  return root;
}

}  // namespace

// Has to run before the popup is requested by this path.
void RegisterMapTemplates() { Resources::RegisterTemplate("Popups/ChapterPopup", BuildChapterPopup); }

}  // namespace bg
