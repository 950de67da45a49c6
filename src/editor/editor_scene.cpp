/*
 * Builds the level editor's scene and runs it: a grid to paint on, a palette, panels for the
 * level's fields, shelf, share code and rating, and the way to a trial game. The level and the
 * tool choices live in one session object that outlasts the scene, so the screen's objects can be
 * rebuilt from it. Controls change the session's LevelEditor and do not redraw;
 * EditorScreen::Update compares revision numbers each frame and redraws the grid or an open panel
 * when they moved. State without a revision, such as scroll, palette and notice, needs the dirty
 * flag instead. The scene builders fill in the screen's pointers before its first update.
 */
#include "editor/editor_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "editor/level_editor.h"
#include "editor/level_rating.h"
#include "editor/level_shelf.h"
#include "editor/share_code.h"
#include "level/bubble_templates.h"
#include "level/file_utils.h"
#include "level/level_checker.h"
#include "level/level_format.h"
#include "platform/backend/automation/automation.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "ui/animated_button.h"
#include "ui/game_screen.h"
#include "ui/scene_art.h"
#include "ui/transition.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

// ------------------------------------------------------------------------------- the session

// What the editor keeps across scenes: the level, where it is kept, the palette's choice and
// the scroll, so that Try comes back to the editor as it was left.
struct EditorSession {
  LevelEditor editor{LevelDraft::Empty()};
  std::string keptName;  // the name under "My levels" of the level open (empty: not kept yet)
  int scrollRow = 0;
  std::string base = "R";  // the palette's tile, without its cover
  std::string cover;       // "", "i" (ice) or "c" (cloud): put on colour and random bubbles
  // Set by OpenShareCodeInEditor and used up by EditorScreen::Start, so coming back from a trial
  // game does not open the shared level again over later work.
  std::string pendingCode;
  std::string notice;  // told once when the scene opens (a refused code, a level back from Try)
  // Defaults until RegisterEditorScene puts in the program's own scene names.
  std::string homeScene = "home", gameScene = "game";
  // Kept here so that closing the panel does not end a rating. It moves on only while
  // EditorScreen::Update runs.
  LevelRating rating;
};

// Made on first use and alive until the program ends. Button handlers rely on this when they keep
// a reference to the LevelEditor inside.
EditorSession& Session() {
  static EditorSession session;
  return session;
}

// Colour and random bubbles have codes of one character and take the cover: "R" with "i" paints
// "Ri". Longer codes such as "st", and "." for an empty slot, are painted as they are, whatever
// cover is chosen.
std::string PaintCode() {
  const EditorSession& s = Session();
  const bool takesCover = s.base.size() == 1 && s.base != ".";
  return takesCover ? s.base + s.cover : s.base;
}

// ------------------------------------------------------------------------------- tile looks

struct TileLook {
  // Empty for an empty slot or a code that cannot be read; Refresh then draws its faint ring.
  Sprite body;
  Color tint = Color::White();
  Sprite cover;
  std::string label;
};

// Parses the code and picks the pictures by the kind of tile found. The grid and the palette both
// use it, so a tile looks the same in each.
TileLook LookOf(const std::string& code) {
  TileLook look;
  std::unique_ptr<TileInfo> tile;
  if (!ParseTileCode(code, tile) || !tile) return look;
  if (auto* b = dynamic_cast<const BubbleTileInfo*>(tile.get())) {
    look.body = BubbleTemplates::ColorSprite(b->Type);
    look.cover = BubbleTemplates::CoverSprite(b->CoverType);
  } else if (auto* r = dynamic_cast<const RandomBubbleTileInfo*>(tile.get())) {
    // A random bubble has no colour of its own, so it is a greyed white bubble with a number. The
    // number counts from one: index 0 shows "1".
    look.body = BubbleTemplates::ColorSprite(ColorBubbleType::White);
    look.tint = Color{0.78f, 0.8f, 0.86f, 1};
    look.cover = BubbleTemplates::CoverSprite(r->CoverType);
    look.label = std::to_string(ToIndex(r->Type) + 1);
  } else if (auto* bl = dynamic_cast<const BlockerTileInfo*>(tile.get())) {
    look.body = BubbleTemplates::BlockerSprite(bl->BubbleType);
  } else if (auto* bo = dynamic_cast<const BoosterTileInfo*>(tile.get())) {
    look.body = BubbleTemplates::BoosterSprite(bo->BubbleType);
  } else if (auto* co = dynamic_cast<const CollectableTileInfo*>(tile.get())) {
    look.body = BubbleTemplates::CollectableSprite(co->Type);
  }
  return look;
}

// ------------------------------------------------------------------------------- small parts

// Calls `onTap` on a tap (at once: painting tools want no button delay).
class TapTarget final : public Component, public PointerHandler {
 public:
  // May stay empty: the panel's shade uses a TapTarget with no action just to take the touch.
  std::function<void()> onTap;
  void OnPointerClick(const PointerEvent&) override {
    if (onTap) onTap();
  }
};

GameObject& Tappable(World& world, const std::string& name, Transform* parent, Vec2 anchor, Vec2 size, Vec2 at,
                     std::function<void()> onTap) {
  GameObject& o = ui::Node(world, name, parent, anchor, size, at);
  o.AddComponent<TapTarget>().onTap = std::move(onTap);
  o.AddComponent<Image>().color = Color{1, 1, 1, 0};  // what catches the touch
  return o;
}

AnimatedButton& Button(World& world, const std::string& name, Transform* parent, ButtonStyle style, Vec2 size,
                       Vec2 at, const std::string& caption, Vec2 anchor, std::function<void()> action,
                       float captionSize = 24) {
  AnimatedButton& b = ui::Button(world, name, parent, style, size, at, caption, captionSize, anchor);
  b.onClick.AddListener(std::move(action));
  return b;
}

ui::LabelStyle Small(float size, Color color = UiArt::kTextLight) {
  ui::LabelStyle s = ui::TitleText(size);
  s.color = color;
  return s;
}

// ------------------------------------------------------------------------------- the screen

class EditorScreen;

// Paints the slot under the finger; a drag paints every slot it passes, as one undo step.
class GridPainter final : public Component, public PointerHandler {
 public:
  // While null, touches paint nothing.
  EditorScreen* screen = nullptr;
  bool ReceivesDrag() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  // Starts from the point of the press, so the stretch moved before the drag was recognised is
  // painted too.
  void OnBeginDrag(const PointerEvent& e) override { PaintTo(e.position); }
  void OnDrag(const PointerEvent& e) override { PaintTo(e.position); }
  // A press that became a drag can end here as well as in OnPointerUp, so EndStroke may be called
  // twice for one gesture.
  void OnEndDrag(const PointerEvent&) override { Session().editor.EndStroke(); }

 private:
  void PaintAt(Vec2 screenPoint);
  // Paints every slot on the way from the last point: a quick finger moves far in one frame.
  void PaintTo(Vec2 screenPoint);
  // In screen points. OnPointerDown sets it, and PaintTo needs it as the start of its path.
  Vec2 last_;
};

// One reusable slot of the visible window, not of the level: Refresh gives it another row's tile
// when the grid scrolls. The world owns the objects pointed to.
struct SlotView {
  GameObject* node = nullptr;
  Image* body = nullptr;
  Image* cover = nullptr;
  Image* mark = nullptr;
  Image* leaf = nullptr;
  Text* label = nullptr;
};

class EditorScreen final : public Component {
 public:
  // canvas and grid must be set before the first update, since PanelBody and Refresh use them
  // unchecked. Refresh tests the labels and buttons below and passes over those left null.
  Transform* canvas = nullptr;
  GameObject* grid = nullptr;
  Image* background = nullptr;
  Text* faultLabel = nullptr;
  Text* rowsLabel = nullptr;
  Text* columnsLabel = nullptr;
  Text* noticeLabel = nullptr;
  AnimatedButton* undoButton = nullptr;
  AnimatedButton* redoButton = nullptr;
  AnimatedButton* tryButton = nullptr;
  AnimatedButton* rateButton = nullptr;
  std::vector<std::pair<std::string, GameObject*>> paletteRings;  // code -> its "selected" ring
  std::vector<std::pair<std::string, GameObject*>> coverRings;

  // The slot under a screen point of the grid, or {-1, -1}.
  std::pair<int, int> SlotAt(Vec2 screenPoint) const;
  void Scroll(int rows) {
    // May run past either end for a moment; Refresh brings it back into range. From row 0 a step
    // of -3 gives -3 and is shown as 0.
    Session().scrollRow += rows;
    dirty_ = true;
  }
  void MarkDirty() { dirty_ = true; }
  // The text stays up until another takes its place, also across a trial game, because it is kept
  // in the session.
  void Notice(const std::string& text) {
    Session().notice = text;
    dirty_ = true;
  }

  // Panels over the editor (one at a time).
  void OpenFieldsPanel();
  void OpenShelfPanel();
  void OpenSharePanel();
  void OpenRatePanel();
  void OpenQuestion(const std::string& text, const std::string& yes, std::function<void()> onYes,
                    const std::string& no, std::function<void()> onNo);
  void ClosePanel();

  // `askedToReplace` is true when the player has already agreed to overwrite a kept level.
  void KeepLevel(bool askedToReplace);
  void TryLevel();

 protected:
  void Start() override;
  void Update() override;

 private:
  void Refresh();
  GameObject& PanelBody(const std::string& title, Vec2 size);
  void RebuildPanel();
  void BuildFieldsContent(Transform* body);
  void BuildShelfContent(Transform* body);
  void BuildShareContent(Transform* body);
  void BuildRateContent(Transform* body);

  std::vector<SlotView> slots_;
  // The editor revision last drawn. Update compares it with the present one, so undo, panels and
  // outside callers need not tell the screen about a change.
  int shownRevision_ = -1;
  bool dirty_ = true;
  // Worked out by Refresh and read back by SlotAt, so a touch is matched against the layout last
  // drawn.
  float slotSize_ = 40, rowHeight_ = 35, marginX_ = 0;
  int visibleRows_ = 1;
  GameObject* panel_ = nullptr;
  GameObject* panelContent_ = nullptr;
  // Fills the open panel's content and is kept so that RebuildPanel can run it again after a
  // change.
  std::function<void(Transform*)> panelBuilder_;
  int panelRevision_ = -1;
  int ratingShown_ = -1;
};

void GridPainter::OnPointerDown(const PointerEvent& e) {
  // Opened before the first slot is painted, so the press and the drag after it undo together.
  Session().editor.BeginStroke();
  PaintAt(e.position);
  last_ = e.position;
}

void GridPainter::PaintTo(Vec2 screenPoint) {
  const Vec2 way = screenPoint - last_;
  // One point about every 8 units, less than a slot's width, so a fast finger skips no slot. A
  // move of 100 gives 12 steps of about 8.3; a move under 8 still gives one. The loop begins at 1
  // because the start was painted already.
  const int steps = std::max(1, static_cast<int>(way.Length() / 8.f));
  for (int i = 1; i <= steps; ++i) PaintAt(last_ + way * (static_cast<float>(i) / static_cast<float>(steps)));
  last_ = screenPoint;
}

void GridPainter::OnPointerUp(const PointerEvent&) { Session().editor.EndStroke(); }

void GridPainter::PaintAt(Vec2 screenPoint) {
  if (!screen) return;
  auto [r, c] = screen->SlotAt(screenPoint);
  if (r < 0) return;
  // A drag can go on after its stroke was closed; opening one here keeps those slots within an
  // undo step.
  if (!Session().editor.InStroke()) Session().editor.BeginStroke();
  if (Session().editor.Paint(r, c, PaintCode())) screen->MarkDirty();
}

// Undoes the placement made in Refresh, with the same margin, row height and half-slot shift. A
// change to one needs the same change in the other.
std::pair<int, int> EditorScreen::SlotAt(Vec2 screenPoint) const {
  if (!grid) return {-1, -1};
  RectTransform& rt = RectTransform::Of(*grid);
  const Vec2 p = rt.ScreenToLocalPoint(screenPoint);
  const Rect box = rt.rect();
  // Local y grows upward and rows are counted downward, so the distance is taken from the box's
  // top edge.
  const float fromTop = box.y + box.height - p.y;
  const float fromLeft = p.x - box.x - marginX_;
  if (fromTop < 0 || fromLeft < 0) return {-1, -1};
  const int r = Session().scrollRow + static_cast<int>(fromTop / rowHeight_);
  const float shift = (r & 1) ? slotSize_ * 0.5f : 0.f;
  // With slots of 54, a point 10 from the left in an odd row gives (10 - 27) / 54, about -0.3.
  // floor makes that -1, outside the level; a plain cast would make it 0 and paint the first slot
  // from the gap beside it.
  const int c = static_cast<int>(std::floor((fromLeft - shift) / slotSize_));
  if (!Session().editor.draft().Inside(r, c)) return {-1, -1};
  return {r, c};
}

void EditorScreen::Start() {
  EditorSession& s = Session();
  if (!s.pendingCode.empty()) {
    std::string error;
    std::optional<LevelDraft> d = ReadShareCode(s.pendingCode, error);
    // Cleared whether or not the code was good, so a refused code is tried once.
    s.pendingCode.clear();
    if (d) {
      s.editor.Reset(*d);
      // The shared level has no name on the shelf yet. Keeping the old name would let Keep
      // overwrite the level that was open before.
      s.keptName.clear();
      s.scrollRow = 0;
      s.notice = "Opened a shared level.";
    } else {
      // The level that was open stays as it was.
      s.notice = "The shared level could not be opened: " + error;
    }
  }
  dirty_ = true;
}

void EditorScreen::Update() {
  EditorSession& s = Session();
  if (s.rating.Running()) {
    // One slice of rating work per frame, so the screen goes on answering while the games are
    // played.
    s.rating.Advance(kRatingSliceSeconds);
    if (s.rating.Revision() != ratingShown_) {
      ratingShown_ = s.rating.Revision();
      // Rating progress does not touch the editor's revision, so it has a check of its own.
      // Whichever panel is open is rebuilt.
      if (panel_ && panelBuilder_) RebuildPanel();
    }
  }
  if (dirty_ || s.editor.Revision() != shownRevision_) Refresh();
  // The steppers in a panel hold the values they were built with. Rebuilding after each change
  // gives them the new ones.
  if (panel_ && panelRevision_ != s.editor.Revision()) RebuildPanel();
}

void EditorScreen::Refresh() {
  dirty_ = false;
  EditorSession& s = Session();
  shownRevision_ = s.editor.Revision();
  const LevelDraft& d = s.editor.draft();
  if (background) {
    // An empty or unknown theme is drawn as meadow, while the draft keeps the name it has.
    const std::string theme = IsLevelBackground(d.background) ? d.background : "meadow";
    background->sprite = SceneArt::Background(theme);
  }

  // Layout: the slots as large as the grid's box allows, at most the game's own look.
  const Rect box = RectTransform::Of(*grid).rect();
  // In a box 524 wide, 11 columns give slots of about 47.6. Eight would give 65.5, so the cap of
  // 54 holds and the margin becomes (524 - 432) / 2 = 46 on each side. The inner max avoids a
  // division by zero.
  slotSize_ = std::min(box.width / static_cast<float>(std::max(d.columns, 1)), 54.f);
  rowHeight_ = slotSize_ * 0.87f;
  marginX_ = (box.width - slotSize_ * static_cast<float>(d.columns)) * 0.5f;
  // Counts whole rows: a height of 464 with rows of 46.98 shows 9. At least one is shown in a very
  // low box.
  visibleRows_ = std::max(1, static_cast<int>(box.height / rowHeight_));
  // Must follow the row count above. With 20 rows and 9 visible the scroll runs from 0 to 11. The
  // inner max matters for short levels, because std::clamp needs its upper bound not to be below
  // the lower one.
  s.scrollRow = std::clamp(s.scrollRow, 0, std::max(0, d.Rows() - visibleRows_));

  std::set<std::pair<int, int>> marked;
  for (const EditorFault& f : s.editor.Faults()) {
    // A fault of the level as a whole has no slot to mark. One with a row but no column marks the
    // full width of that row.
    if (f.row < 0) continue;
    if (f.column >= 0) {
      marked.insert({f.row, f.column});
    } else {
      for (int c = 0; c < d.Width(f.row); ++c) marked.insert({f.row, c});
    }
  }
  bool leaves = false;
  for (const DraftGoal& g : d.goals) leaves = leaves || g.target == "Leaves";

  const size_t needed = static_cast<size_t>(visibleRows_ * d.columns);
  World& w = world();
  // The pool grows to the largest window seen and is not cut back. Slots left over after a change
  // of columns are hidden at the end of the loop.
  while (slots_.size() < needed) {
    SlotView v;
    v.node = &ui::Node(w, "Slot", &grid->transform(), {0, 1}, {40, 40});
    v.body = &ui::AddImage(*v.node, Sprite{});
    // Lets the touch through to the grid's own image, where GridPainter takes it.
    v.body->raycastTarget = false;
    GameObject& cover = ui::Fill(w, "Cover", &v.node->transform());
    v.cover = &ui::AddImage(cover, Sprite{});
    v.cover->raycastTarget = false;
    GameObject& mark = ui::Fill(w, "Fault", &v.node->transform(), -10);
    v.mark = &ui::AddImage(mark, UiArt::Glow(), Color{1, 0, 0, 1});
    GameObject& cross = ui::Node(w, "Cross", &mark.transform(), {1, 1}, {22, 22}, {-12, -12});
    ui::AddImage(cross, UiArt::Cross());
    GameObject& leaf = ui::Node(w, "Leaf", &v.node->transform(), {0.5f, 1}, {26, 26}, {0, 4});
    v.leaf = &ui::AddImage(leaf, UiArt::Leaf());
    v.leaf->raycastTarget = false;
    v.label = &ui::Label(w, "Number", &v.node->transform(), "", {40, 40}, {}, Small(22));
    v.label->raycastTarget = false;
    slots_.push_back(v);
  }
  size_t i = 0;
  for (int vr = 0; vr < visibleRows_; ++vr) {
    const int r = s.scrollRow + vr;
    // The index moves on for positions outside the level as well, so the slots used match the
    // window's size and stale ones are switched off.
    for (int c = 0; c < d.columns; ++c, ++i) {
      SlotView& v = slots_[i];
      const bool inside = d.Inside(r, c);
      v.node->SetActive(inside);
      if (!inside) continue;
      RectTransform& rt = RectTransform::Of(*v.node);
      // Decided by the level's row, not the window's. Otherwise scrolling by three rows would swap
      // which rows are set in.
      const float shift = (r & 1) ? slotSize_ * 0.5f : 0.f;
      rt.SetAnchor({0, 1}, {slotSize_, slotSize_},
                   {marginX_ + shift + slotSize_ * (static_cast<float>(c) + 0.5f),
                    -rowHeight_ * static_cast<float>(vr) - slotSize_ * 0.5f});
      const std::string& code = d.At(r, c);
      TileLook look = LookOf(code);
      if (look.body) {
        v.body->sprite = look.body;
        v.body->color = look.tint;
      } else {
        v.body->sprite = UiArt::Bubble(ColorBubbleType::White);
        v.body->color = Color{1, 1, 1, 0.16f};  // an empty slot: a faint ring to paint into
      }
      v.cover->gameObject().SetActive(static_cast<bool>(look.cover));
      if (look.cover) v.cover->sprite = look.cover;
      const bool faulty = marked.count({r, c}) > 0;
      v.mark->gameObject().SetActive(faulty);
      // After the look's own tint, so that red wins. An empty slot at fault keeps its faint ring
      // and shows the mark alone.
      if (faulty && look.body) v.body->color = Color{1, 0.5f, 0.5f, 1};
      // Leaves hang on the occupied slots of the top row while the level has a Leaves goal.
      v.leaf->gameObject().SetActive(leaves && r == 0 && code != ".");
      v.label->text = look.label;
      v.label->gameObject().SetActive(!look.label.empty());
    }
  }
  for (; i < slots_.size(); ++i) slots_[i].node->SetActive(false);

  // The words of the check.
  if (faultLabel) {
    const auto& faults = s.editor.Faults();
    if (faults.empty()) {
      faultLabel->text = "No faults: ready to try, rate and keep";
      faultLabel->color = Color{0.75f, 1, 0.6f, 1};
    } else {
      faultLabel->text = std::to_string(faults.size()) + (faults.size() == 1 ? " fault: " : " faults: ") + faults[0].Text();
      faultLabel->color = Color{1, 0.75f, 0.7f, 1};
    }
  }
  if (rowsLabel) {
    // Counted from one for the reader: scroll 3 with 9 visible of 20 rows reads "rows 4-12/20".
    rowsLabel->text = "rows " + std::to_string(s.scrollRow + 1) + "-" +
                      std::to_string(std::min(d.Rows(), s.scrollRow + visibleRows_)) + "/" + std::to_string(d.Rows());
  }
  if (columnsLabel) columnsLabel->text = std::to_string(d.columns) + " columns";
  if (noticeLabel) {
    noticeLabel->text = s.notice;
    // The pill behind the text is the label's parent and is hidden with it, so no empty pill lies
    // over the grid.
    if (GameObject* pill = noticeLabel->gameObject().parent()) pill->SetActive(!s.notice.empty());
  }
  if (undoButton) undoButton->Interactable = s.editor.CanUndo();
  if (redoButton) redoButton->Interactable = s.editor.CanRedo();
  const bool sound = !s.editor.HasFaults();
  for (AnimatedButton* b : {tryButton, rateButton}) {
    if (!b) continue;
    b->Interactable = sound;
    if (auto* img = b->gameObject().GetComponent<Image>()) img->color = sound ? Color::White() : Color{0.6f, 0.6f, 0.6f, 1};
  }
  const std::string paint = s.base;
  // Compared without the cover, so the colour's ring stays lit while ice or cloud is chosen; the
  // covers have rings of their own.
  for (auto& [code, ring] : paletteRings) ring->SetActive(code == paint);
  for (auto& [code, ring] : coverRings) ring->SetActive(code == s.cover);
}

// ------------------------------------------------------------------------------- panels

GameObject& EditorScreen::PanelBody(const std::string& title, Vec2 size) {
  // Closes a panel already open and also empties panelBuilder_. A caller must therefore set its
  // builder after this call, and then call RebuildPanel to fill the frame.
  ClosePanel();
  World& w = world();
  panel_ = &ui::Fill(w, "EditorPanel", canvas);
  ui::AddImage(*panel_, Sprite{}, Color{0, 0, 0, 0.55f}).raycastTarget = true;
  panel_->AddComponent<TapTarget>();  // touches on the shade stay on the panel
  // Has to stay the first child of the panel, since RebuildPanel finds it by index 0.
  GameObject& body = ui::Node(w, "Body", &panel_->transform(), {0.5f, 0.5f}, size);
  ui::AddImage(body, UiArt::PopupPanel(), Color::White(), true);
  GameObject& ribbon = ui::Node(w, "Ribbon", &body.transform(), {0.5f, 1}, {size.x * 0.8f, 70}, {0, 4});
  ui::AddImage(ribbon, UiArt::Ribbon(), Color::White(), true);
  ui::Label(w, "Title", &ribbon.transform(), title, {size.x * 0.7f, 56}, {0, 4}, ui::TitleText(34));
  AnimatedButton& close = ui::CloseButton(w, body);
  close.onClick.AddListener([this] { ClosePanel(); });
  return body;
}

// Replaces the content object alone; the frame, the title and the close button stay, so the panel
// does not flicker or lose its place.
void EditorScreen::RebuildPanel() {
  if (!panel_ || !panelBuilder_) return;
  Transform& body = panel_->transform().GetChild(0);
  if (panelContent_) {
    // Switched off first so that old and new controls are not both active, whenever the
    // destruction takes effect.
    panelContent_->SetActive(false);
    world().Destroy(*panelContent_);
  }
  panelContent_ = &ui::Fill(world(), "Content", &body, 24);
  panelBuilder_(&panelContent_->transform());
  // Noted after building, so Update does not build the same content again in the next frame.
  panelRevision_ = Session().editor.Revision();
}

// Can be called with no panel open. Clearing the pointers keeps Update from rebuilding a panel
// that is gone.
void EditorScreen::ClosePanel() {
  if (panel_) {
    panel_->SetActive(false);
    world().Destroy(*panel_);
  }
  panel_ = nullptr;
  panelContent_ = nullptr;
  panelBuilder_ = nullptr;
}

void EditorScreen::OpenQuestion(const std::string& text, const std::string& yes, std::function<void()> onYes,
                                const std::string& no, std::function<void()> onNo) {
  // `onYes` must be callable, as it is run unchecked; `onNo` may be null and then the answer just
  // closes the panel.
  PanelBody("Keep", {480, 360});
  panelBuilder_ = [this, text, yes, onYes, no, onNo](Transform* body) {
    World& w = world();
    ui::Label(w, "Question", body, text, {420, 150}, {0, 50}, ui::DarkText(26));
    // The question acts once: the first button taken closes it.
    auto acted = std::make_shared<bool>(false);
    Button(w, "Yes", body, ButtonStyle::Green, {190, 80}, {-105, -100}, yes, {0.5f, 0.5f}, [this, onYes, acted] {
      if (*acted) return;
      *acted = true;
      // Closed before the answer is carried out: keeping a level may open a question again, and
      // closing afterwards would take the new one away.
      ClosePanel();
      onYes();
    });
    Button(w, "No", body, ButtonStyle::Orange, {190, 80}, {105, -100}, no, {0.5f, 0.5f}, [this, onNo, acted] {
      if (*acted) return;
      *acted = true;
      ClosePanel();
      if (onNo) onNo();
    });
  };
  RebuildPanel();
}

// Shots, stars, colours, theme, boosters and goals, each with its own small controls.
void EditorScreen::OpenFieldsPanel() {
  PanelBody("Level", {520, 880});
  panelBuilder_ = [this](Transform* body) { BuildFieldsContent(body); };
  RebuildPanel();
}

void EditorScreen::BuildFieldsContent(Transform* body) {
  World& w = world();
  LevelEditor& e = Session().editor;
  const LevelDraft& d = e.draft();
  std::set<std::string> faulty;
  // A fault in a list counts for its heading: "goals[1]" becomes "goals". Without a bracket, find
  // gives npos and the whole field name is taken.
  for (const EditorFault& f : e.Faults()) faulty.insert(f.field.substr(0, f.field.find('[')));
  auto title = [&](const std::string& text, const std::string& field, float y) {
    ui::LabelStyle style = ui::DarkText(24);
    style.alignment = TextAnchor::MiddleLeft;
    if (faulty.count(field)) style.color = Color{0.85f, 0.1f, 0.1f, 1};
    ui::Label(w, "Field", body, text, {460, 34}, {0, y}, style, {0.5f, 1});
  };
  // A number with - and + beside it.
  auto stepper = [&](const std::string& name, int value, float x, float y, int step, std::function<void(LevelDraft&, int)> set,
                     float reach = 70, float width = 54) {
    // The handlers work from the value shown, and `set` applies the lower limit. They may hold `e`
    // by reference because it belongs to the session, not to this function.
    Button(w, name + "Less", body, ButtonStyle::Blue, {width, 50}, {x - reach, y}, "-", {0.5f, 1},
           [&e, set, value, step] { e.Change([&](LevelDraft& dd) { set(dd, value - step); }); }, 30);
    ui::Label(w, name, body, std::to_string(value), {90, 40}, {x, y}, ui::DarkText(24), {0.5f, 1});
    Button(w, name + "More", body, ButtonStyle::Blue, {width, 50}, {x + reach, y}, "+", {0.5f, 1},
           [&e, set, value, step] { e.Change([&](LevelDraft& dd) { set(dd, value + step); }); }, 30);
  };
  float y = -40;
  title("Shots", "shots", y);
  stepper("Shots", d.shots, 120, y + 8, 1, [](LevelDraft& dd, int v) { dd.shots = std::max(v, 1); });
  y -= 62;
  title("Star scores", "stars", y);
  y -= 40;
  for (int i = 0; i < 3; ++i) {
    // Steps of 50 that stop at zero: 30 less 50 is stored as 0, not -20.
    stepper("Star" + std::to_string(i + 1), d.stars[static_cast<size_t>(i)], -162 + 162.f * static_cast<float>(i), y, 50,
            [i](LevelDraft& dd, int v) { dd.stars[static_cast<size_t>(i)] = std::max(v, 0); }, 54, 40);
  }
  y -= 70;
  title("Colours", "colors", y);
  y -= 40;
  for (int i = 0; i < kNumColorBubbleTypes; ++i) {
    const auto type = static_cast<ColorBubbleType>(i);
    // A colour counts as on when it is in the draft's list. A tap takes it out or adds it at the
    // end, so the list follows the order of choosing.
    const bool on = std::find(d.colours.begin(), d.colours.end(), type) != d.colours.end();
    GameObject& t = Tappable(w, "Colour" + std::to_string(i), body, {0.5f, 1}, {42, 42},
                             {-207 + 46.f * static_cast<float>(i), y}, [&e, type] {
                               e.Change([type](LevelDraft& dd) {
                                 auto it = std::find(dd.colours.begin(), dd.colours.end(), type);
                                 if (it != dd.colours.end()) {
                                   dd.colours.erase(it);
                                 } else {
                                   dd.colours.push_back(type);
                                 }
                               });
                             });
    ui::AddImage(t, BubbleTemplates::ColorSprite(type), on ? Color::White() : Color{1, 1, 1, 0.25f});
  }
  y -= 60;
  title("Theme", "background", y);
  {
    auto themeIndex = [](const std::string& name) {
      for (size_t i = 0; i < kLevelBackgrounds.size(); ++i) {
        if (kLevelBackgrounds[i] == name) return static_cast<int>(i);
      }
      return -1;
    };
    const int at = themeIndex(d.background);
    auto setTheme = [&e, at](int step) {
      const int n = static_cast<int>(kLevelBackgrounds.size());
      // C++ keeps the sign in a remainder, so n is added before the second one: with four themes,
      // back from 0 is (-1 % 4 + 4) % 4 = 3. An unknown theme goes to the first, whichever arrow
      // is tapped.
      const int next = ((at < 0 ? 0 : at + step) % n + n) % n;
      e.Change([next](LevelDraft& dd) { dd.background = std::string(kLevelBackgrounds[static_cast<size_t>(next)]); });
    };
    Button(w, "ThemeBack", body, ButtonStyle::Blue, {54, 50}, {30, y + 8}, "<", {0.5f, 1}, [setTheme] { setTheme(-1); }, 28);
    ui::Label(w, "Theme", body, d.background.empty() ? "meadow" : d.background, {140, 40}, {120, y + 8},
              ui::DarkText(24), {0.5f, 1});
    Button(w, "ThemeNext", body, ButtonStyle::Blue, {54, 50}, {210, y + 8}, ">", {0.5f, 1}, [setTheme] { setTheme(1); }, 28);
  }
  y -= 62;
  title("Boosters offered", "boosters", y);
  y -= 40;
  // In the order of PurchasableBoosterBubbleType, one name for each kind. A new kind needs a name
  // here, or the loop reads past the end.
  const char* boosterNames[] = {"Aim", "Rainbow", "Row", "Circle", "Colour"};
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    const bool on = d.boosters[static_cast<size_t>(i)];
    Button(w, "Booster" + std::to_string(i), body, on ? ButtonStyle::Green : ButtonStyle::Grey, {88, 46},
           {-184 + 92.f * static_cast<float>(i), y}, boosterNames[i], {0.5f, 1},
           [&e, i] { e.Change([i](LevelDraft& dd) { dd.boosters[static_cast<size_t>(i)] = !dd.boosters[static_cast<size_t>(i)]; }); },
           18);
  }
  y -= 62;
  title("Goals", "goals", y);
  y -= 40;
  // A goal's target steps through the colours, the random colours, fish and leaves.
  std::vector<std::string> targets;
  for (int i = 0; i < kNumColorBubbleTypes; ++i) targets.emplace_back(ToString(static_cast<ColorBubbleType>(i)));
  for (int i = 0; i < kNumRandomBubbleTypes; ++i) targets.emplace_back(ToString(static_cast<RandomBubbleType>(i)));
  targets.emplace_back("Fish");
  targets.emplace_back("Leaves");
  // Five goals fit in the panel. A draft with more keeps them, but the rest are not shown and the
  // add button is missing.
  for (size_t g = 0; g < d.goals.size() && g < 5; ++g) {
    const DraftGoal goal = d.goals[g];
    const bool bad = std::any_of(e.Faults().begin(), e.Faults().end(), [&](const EditorFault& f) { return f.goal == static_cast<int>(g); });
    auto next = [&e, g, targets, goal](int step) {
      auto it = std::find(targets.begin(), targets.end(), goal.target);
      // A target not in the list counts as the first entry, so the forward arrow goes to the
      // second and the back arrow to the last.
      const int at = it == targets.end() ? 0 : static_cast<int>(it - targets.begin());
      const int n = static_cast<int>(targets.size());
      const std::string t = targets[static_cast<size_t>(((at + step) % n + n) % n)];
      e.Change([g, t](LevelDraft& dd) { dd.goals[g].target = t; });
    };
    Button(w, "GoalBack", body, ButtonStyle::Blue, {44, 46}, {-206, y}, "<", {0.5f, 1}, [next] { next(-1); }, 24);
    ui::LabelStyle style = ui::DarkText(22);
    if (bad) style.color = Color{0.85f, 0.1f, 0.1f, 1};
    ui::Label(w, "GoalTarget", body, goal.target, {120, 40}, {-120, y}, style, {0.5f, 1});
    Button(w, "GoalNext", body, ButtonStyle::Blue, {44, 46}, {-34, y}, ">", {0.5f, 1}, [next] { next(1); }, 24);
    stepper("Goal" + std::to_string(g), goal.amount, 110, y, 1,
            [g](LevelDraft& dd, int v) { dd.goals[g].amount = std::max(v, 1); });
    Button(w, "GoalRemove", body, ButtonStyle::Red, {44, 46}, {222, y}, "x", {0.5f, 1},
           [&e, g] { e.Change([g](LevelDraft& dd) { dd.goals.erase(dd.goals.begin() + static_cast<std::ptrdiff_t>(g)); }); }, 24);
    y -= 54;
  }
  if (d.goals.size() < 5) {
    Button(w, "GoalAdd", body, ButtonStyle::Green, {180, 50}, {0, y}, "+ goal", {0.5f, 1},
           [&e] { e.Change([](LevelDraft& dd) { dd.goals.push_back({10, "Red"}); }); }, 24);
  }
}

void EditorScreen::OpenShelfPanel() {
  PanelBody("My levels", {520, 860});
  panelBuilder_ = [this](Transform* body) { BuildShelfContent(body); };
  RebuildPanel();
}

void EditorScreen::BuildShelfContent(Transform* body) {
  World& w = world();
  std::string error;
  // Read from the shelf at each build, so the list is current whenever the panel opens. A reading
  // error is shown above whatever levels were returned.
  const std::vector<KeptLevel> kept = LevelShelf::List(&error);
  float y = -40;
  auto line = [&](const std::string& text, float size, Color color = Color{0.35f, 0.2f, 0.1f, 1}) {
    ui::LabelStyle style = ui::DarkText(size);
    style.color = color;
    ui::Label(w, "Line", body, text, {460, 34}, {0, y}, style, {0.5f, 1});
    y -= 40;
  };
  if (!error.empty()) line(error, 20, Color{0.85f, 0.1f, 0.1f, 1});
  if (kept.empty()) line("No levels kept yet: Keep puts the level here.", 22);
  // Nine levels and, further down, four files are what the panel has room for.
  for (size_t i = 0; i < kept.size() && i < 9; ++i) {
    const KeptLevel k = kept[i];
    ui::LabelStyle style = ui::DarkText(24);
    style.alignment = TextAnchor::MiddleLeft;
    ui::Label(w, "Name", body, k.name + (k.finished ? "" : "  (draft)"), {300, 40}, {-80, y}, style, {0.5f, 1});
    Button(w, "Open", body, ButtonStyle::Green, {110, 48}, {170, y}, "Open", {0.5f, 1}, [this, k] {
      std::string openError;
      std::optional<LevelDraft> d = LevelShelf::Open(k.name, openError);
      // On a failure the present level and the panel stay, so another can be chosen.
      if (!d) {
        Notice(openError);
        return;
      }
      Session().editor.Reset(*d);
      // Remembering the name makes a later Keep replace this level without asking.
      Session().keptName = k.name;
      Session().scrollRow = 0;
      Notice("Opened \"" + k.name + "\".");
      ClosePanel();
    }, 22);
    y -= 56;
  }
  y -= 10;
  line("Files (" + LevelShelf::ExportFolder().string() + ")", 16);
  const auto files = LevelShelf::ImportableFiles();
  for (size_t i = 0; i < files.size() && i < 4; ++i) {
    const std::filesystem::path file = files[i];
    ui::LabelStyle style = ui::DarkText(20);
    style.alignment = TextAnchor::MiddleLeft;
    ui::Label(w, "File", body, file.filename().string(), {300, 40}, {-80, y}, style, {0.5f, 1});
    Button(w, "Import", body, ButtonStyle::Blue, {110, 48}, {170, y}, "Import", {0.5f, 1}, [this, file] {
      std::string importError;
      std::optional<LevelDraft> d = LevelShelf::Import(file, importError);
      if (!d) {
        Notice("Not imported: " + importError);
        return;
      }
      Session().editor.Reset(*d);
      // An imported file has no place on the shelf yet, so Keep will find it a free name.
      Session().keptName.clear();
      Session().scrollRow = 0;
      Notice("Imported " + file.filename().string() + ": Keep puts it under My levels.");
      ClosePanel();
    }, 20);
    y -= 56;
  }
  Button(w, "Export", body, ButtonStyle::Orange, {200, 60}, {-110, 40}, "Export", {0.5f, 0}, [this] {
    // A level not kept yet borrows a free name for the file. keptName is left alone, so exporting
    // does not count as keeping.
    const std::string name = Session().keptName.empty() ? LevelShelf::FreeName() : Session().keptName;
    std::string result;
    const bool ok = LevelShelf::Export(name, Session().editor.draft(), result);
    Notice(ok ? "Written to " + result : result);
    ClosePanel();
  }, 26);
  Button(w, "Shipped", body, ButtonStyle::Purple, {200, 60}, {110, 40}, "Open level 1", {0.5f, 0}, [this] {
    // A shipped level opens as a copy: Keep gives it a name of its own.
    std::unique_ptr<LevelInfo> info = FileUtils::LoadLevel(1);
    if (!info) return;
    Session().editor.Reset(LevelDraft::FromLevel(*info));
    Session().keptName.clear();
    Notice("Level 1 opened as a copy.");
    ClosePanel();
  }, 22);
}

// A level with a name of its own replaces its kept copy at once. For a new one the shelf may
// answer that the name is taken; the question then comes back here with `askedToReplace` set.
void EditorScreen::KeepLevel(bool askedToReplace) {
  EditorSession& s = Session();
  // Faults do not stop a level from being kept; it goes on the shelf marked as a draft.
  const bool finished = !s.editor.HasFaults();
  const bool own = !s.keptName.empty();
  const std::string name = own ? s.keptName : LevelShelf::FreeName();
  std::string error;
  // The level open was opened from this name: keeping it again replaces itself.
  const LevelShelf::Result result = LevelShelf::Keep(name, s.editor.draft(), finished, own || askedToReplace, error);
  if (result == LevelShelf::Result::NameTaken) {
    OpenQuestion("\"" + name + "\" is kept already.\nReplace it?", "Replace", [this] { KeepLevel(true); }, "Cancel", nullptr);
    return;
  }
  if (result == LevelShelf::Result::Refused) {
    Notice("Not kept: " + error);
    return;
  }
  // Set after the shelf has accepted the level, so a refused Keep does not leave it tied to a name
  // it was not stored under.
  s.keptName = name;
  Notice("Kept as \"" + name + "\"" + (finished ? "." : " (a draft: it has faults)."));
}

void EditorScreen::OpenSharePanel() {
  PanelBody("Share", {520, 620});
  panelBuilder_ = [this](Transform* body) { BuildShareContent(body); };
  RebuildPanel();
}

void EditorScreen::BuildShareContent(Transform* body) {
  World& w = world();
  // Worked out anew at each build, so the code shown follows an undo made while the panel is open.
  const std::string code = ShareCode(Session().editor.draft());
  ui::Label(w, "Intro", body, "The level's code (" + std::to_string(code.size()) + " characters):", {460, 34}, {0, -40},
            ui::DarkText(22), {0.5f, 1});
  // The code wrapped over lines of 30 characters.
  std::string wrapped;
  // 65 characters give lines of 30, 30 and 5. The test adds no line break after the last piece,
  // also when the length is an exact multiple of 30.
  for (size_t i = 0; i < code.size(); i += 30) wrapped += code.substr(i, 30) + (i + 30 < code.size() ? "\n" : "");
  ui::LabelStyle mono = ui::DarkText(22);
  mono.bold = false;
  ui::Label(w, "Code", body, wrapped, {460, 200}, {0, -90}, mono, {0.5f, 1});
  ui::Label(w, "Link", body, "The link opens it: ?level=CODE", {460, 34}, {0, -310}, ui::DarkText(22), {0.5f, 1});
}

void EditorScreen::OpenRatePanel() {
  PanelBody("Rate", {520, 700});
  panelBuilder_ = [this](Transform* body) { BuildRateContent(body); };
  EditorSession& s = Session();
  // A rating under way goes on, and a finished one for this very revision is shown again without
  // replaying its games. Otherwise a new one starts, tagged with the revision it rates.
  if (!s.rating.Running() && s.rating.RatedRevision() != s.editor.Revision()) {
    s.rating.Start(s.editor.draft(), kRatingSeeds, s.editor.Revision());
  }
  RebuildPanel();
}

void EditorScreen::BuildRateContent(Transform* body) {
  World& w = world();
  EditorSession& s = Session();
  const LevelRating& rating = s.rating;
  const RatingSummary summary = rating.Summary();
  ui::Label(w, "Who", body, "The bot plays it as the model player", {460, 34}, {0, -40}, ui::DarkText(22), {0.5f, 1});
  GameObject& bar = ui::Node(w, "Progress", body, {0.5f, 1}, {440, 40}, {0, -95});
  ui::AddImage(bar, UiArt::BarBack(), Color::White(), true);
  GameObject& fill = ui::Fill(w, "Fill", &bar.transform(), 4);
  Image& fillImage = ui::AddImage(fill, UiArt::BarFill());
  fillImage.type = ImageType::Filled;
  fillImage.fillAmount = rating.Progress();
  ui::Label(w, "Seeds", body, std::to_string(summary.runs) + " of " + std::to_string(rating.Seeds()) + " games played" +
            (summary.runs == rating.Seeds() && rating.Running() ? ", then the suggestion" : ""),
            {460, 34}, {0, -140}, ui::DarkText(22), {0.5f, 1});
  // Before the first finished game there is no win rate or mean to show.
  if (summary.runs == 0) return;
  ui::LabelStyle left = ui::DarkText(24);
  left.alignment = TextAnchor::MiddleLeft;
  float y = -190;
  auto line = [&](const std::string& text) {
    ui::Label(w, "Result", body, text, {440, 34}, {0, y}, left, {0.5f, 1});
    y -= 40;
  };
  // WinRate is a fraction: 7 wins in 20 games give 0.35, shown as 35 %.
  line("Won " + std::to_string(summary.wins) + " of " + std::to_string(summary.runs) + " (" +
       std::to_string(static_cast<int>(std::lround(summary.WinRate() * 100))) + " %)");
  line("Stars: 1 x" + std::to_string(summary.stars[1]) + "   2 x" + std::to_string(summary.stars[2]) + "   3 x" +
       std::to_string(summary.stars[3]));
  char shotsLeft[64];
  std::snprintf(shotsLeft, sizeof shotsLeft, "Shots left when won: %.1f", summary.meanShotsLeft);
  line(shotsLeft);
  if (!summary.problems.empty()) line("The bot met a fault: " + summary.problems.front());
  // The suggestion waits until the planned games are all played.
  if (summary.runs < rating.Seeds()) return;
  y -= 10;
  // The win rate the suggestion is for, chosen by the author.
  const int percent = static_cast<int>(std::lround(rating.TargetWinRate() * 100));
  auto setTarget = [this](double rate) {
    Session().rating.SetTargetWinRate(rate);
    // Called directly because a new target does not move the editor's revision, which Update
    // watches.
    RebuildPanel();
  };
  Button(w, "TargetLess", body, ButtonStyle::Blue, {54, 50}, {-200, y}, "-", {0.5f, 1},
         [setTarget, percent] { setTarget((percent - 10) / 100.0); }, 30);
  ui::Label(w, "Target", body, "for " + std::to_string(percent) + " % wins", {240, 40}, {-60, y}, ui::DarkText(24), {0.5f, 1});
  Button(w, "TargetMore", body, ButtonStyle::Blue, {54, 50}, {80, y}, "+", {0.5f, 1},
         [setTarget, percent] { setTarget((percent + 10) / 100.0); }, 30);
  y -= 60;
  // Still running with the planned games done means the suggested shots are being played to find
  // their star scores.
  if (rating.Running()) {
    line("Playing the suggestion to set its stars...");
    return;
  }
  const Suggestion suggestion = rating.Suggested();
  line(std::to_string(suggestion.shots) + (suggestion.shots == 1 ? " shot" : " shots") + ", stars " +
       std::to_string(suggestion.stars[0]) + " / " + std::to_string(suggestion.stars[1]) + " / " +
       std::to_string(suggestion.stars[2]));
  Button(w, "Take", body, ButtonStyle::Green, {240, 70}, {0, 40}, "Take these", {0.5f, 0}, [this, suggestion] {
    // Shots and stars go in with one Change. The draft then differs from the one rated, so opening
    // the panel again starts a new rating.
    Session().editor.Change([&](LevelDraft& d) {
      d.shots = suggestion.shots;
      d.stars = suggestion.stars;
    });
    Notice("Took the suggested shots and star scores.");
    ClosePanel();
  }, 26);
}

void EditorScreen::TryLevel() {
  EditorSession& s = Session();
  // Refresh already disables the button on faults, but the editor may have changed since the last
  // redraw.
  if (s.editor.HasFaults()) {
    Notice("Mend the faults first: a level with faults cannot be tried.");
    return;
  }
  // Handed over before the scene changes: the draft as text, and the scene to return to. The draft
  // itself stays in the session and is there again on the way back.
  GameScreen::RequestPractice(s.editor.draft().ToText(), kEditorSceneName);
  Transition::LoadLevel(world(), s.gameScene, 0.6f, Color::Black());
}

// ------------------------------------------------------------------------------- building

void TopBar(World& w, Transform* parent, EditorScreen& screen) {
  GameObject& bar = ui::Node(w, "TopBar", parent, {0.5f, 1}, {540, 86}, {0, -43});
  ui::AddImage(bar, Sprite{}, Color{0.1f, 0.2f, 0.1f, 0.55f});
  // The handlers in these bars hold the screen by reference, which works because both belong to
  // the same scene.
  Button(w, "BackButton", &bar.transform(), ButtonStyle::Red, {96, 60}, {58, 0}, "Back", {0, 0.5f}, [&screen] {
    Transition::LoadLevel(screen.world(), Session().homeScene, 0.6f, Color::Black());
  });
  ui::Label(w, "Title", &bar.transform(), "Level Editor", {220, 50}, {-20, 0}, ui::TitleText(32));
  // Undo and redo move the editor's revision, so they need no MarkDirty; the handlers that change
  // the scroll or the palette do.
  screen.undoButton = &Button(w, "UndoButton", &bar.transform(), ButtonStyle::Blue, {96, 60}, {-158, 0}, "Undo",
                              {1, 0.5f}, [] { Session().editor.Undo(); });
  screen.redoButton = &Button(w, "RedoButton", &bar.transform(), ButtonStyle::Blue, {96, 60}, {-56, 0}, "Redo",
                              {1, 0.5f}, [] { Session().editor.Redo(); });
  ui::LabelStyle faults = Small(18);
  faults.alignment = TextAnchor::MiddleLeft;
  GameObject& line = ui::Node(w, "FaultLine", parent, {0.5f, 1}, {540, 44}, {0, -108});
  ui::AddImage(line, Sprite{}, Color{0, 0, 0, 0.45f});
  screen.faultLabel = &ui::Label(w, "Faults", &line.transform(), "", {520, 40}, {}, faults);
}

void RowControls(World& w, Transform* parent, EditorScreen& screen) {
  GameObject& bar = ui::Node(w, "RowBar", parent, {0.5f, 0}, {540, 56}, {0, 330});
  ui::AddImage(bar, Sprite{}, Color{0.1f, 0.2f, 0.1f, 0.45f});
  Transform* t = &bar.transform();
  Button(w, "RowLess", t, ButtonStyle::Orange, {64, 46}, {40, 0}, "-row", {0, 0.5f}, [] { Session().editor.RemoveRow(); }, 18);
  Button(w, "RowMore", t, ButtonStyle::Green, {64, 46}, {108, 0}, "+row", {0, 0.5f}, [] { Session().editor.AddRow(); }, 18);
  Button(w, "ColumnsLess", t, ButtonStyle::Orange, {46, 46}, {168, 0}, "-", {0, 0.5f},
         [] { Session().editor.SetColumns(Session().editor.draft().columns - 1); }, 24);
  screen.columnsLabel = &ui::Label(w, "Columns", t, "", {110, 40}, {242, 0}, Small(18), {0, 0.5f});
  Button(w, "ColumnsMore", t, ButtonStyle::Green, {46, 46}, {316, 0}, "+", {0, 0.5f},
         [] { Session().editor.SetColumns(Session().editor.draft().columns + 1); }, 24);
  screen.rowsLabel = &ui::Label(w, "Rows", t, "", {100, 40}, {-148, 0}, Small(16), {1, 0.5f});
  Button(w, "ScrollUp", t, ButtonStyle::Blue, {46, 46}, {-30 - 46, 0}, "^", {1, 0.5f}, [&screen] { screen.Scroll(-3); }, 24);
  Button(w, "ScrollDown", t, ButtonStyle::Blue, {46, 46}, {-28, 0}, "v", {1, 0.5f}, [&screen] { screen.Scroll(3); }, 24);
}

void Palette(World& w, Transform* parent, EditorScreen& screen) {
  GameObject& panel = ui::Node(w, "Palette", parent, {0.5f, 0}, {540, 222}, {0, 191});
  ui::AddImage(panel, UiArt::InsetPanel(), Color{1, 1, 1, 0.92f}, true);
  Transform* t = &panel.transform();
  auto item = [&](const std::string& code, int row, int column, const Sprite& sprite, Color tint, const std::string& label) {
    // Ten columns 52 apart, rows 54 apart: row 2, column 9 is at 234, -24, where the leaf tool is
    // placed by hand further down.
    const Vec2 at{-234 + 52.f * static_cast<float>(column), 84 - 54.f * static_cast<float>(row)};
    // Larger than the 46-unit tile over it, so a rim of 4 units shows when it is switched on.
    GameObject& ring = ui::Node(w, "Selected", t, {0.5f, 0.5f}, {54, 54}, at);
    ui::AddImage(ring, UiArt::RoundButton(ButtonStyle::Orange));
    screen.paletteRings.push_back({code, &ring});
    GameObject& o = Tappable(w, "Tile " + code, t, {0.5f, 0.5f}, {46, 46}, at, [&screen, code] {
      Session().base = code;
      screen.MarkDirty();
    });
    ui::AddImage(o, sprite, tint);
    if (!label.empty()) ui::Label(w, "Label", &o.transform(), label, {46, 46}, {}, Small(20));
  };
  for (int i = 0; i < kNumColorBubbleTypes; ++i) {
    // The code comes from a real tile, so the palette cannot drift from the level format. The
    // temporary tile lives until the statement ends, long enough for TileCode to read it.
    const std::string code = TileCode(std::make_unique<BubbleTileInfo>(static_cast<ColorBubbleType>(i), CoverType::None).get());
    item(code, 0, i, BubbleTemplates::ColorSprite(static_cast<ColorBubbleType>(i)), Color::White(), "");
  }
  for (int i = 0; i < kNumRandomBubbleTypes; ++i) {
    const std::string code = TileCode(std::make_unique<RandomBubbleTileInfo>(static_cast<RandomBubbleType>(i), CoverType::None).get());
    TileLook look = LookOf(code);
    item(code, 1, i, look.body, look.tint, look.label);
  }
  int column = 0;
  item(".", 2, column++, UiArt::Cross(), Color::White(), "");
  // Each must be a code that ParseTileCode knows; for another, LookOf gives no picture and the
  // palette place stays blank.
  for (const char* code : {"st", "ir", "sk", "vo", "fi", "bm", "hb", "cb"}) {
    item(code, 2, column++, LookOf(code).body, Color::White(), "");
  }
  // The leaves are written as a goal: the leaf tool puts a Leaves goal on or takes it off.
  GameObject& leaves = Tappable(w, "Tile leaves", t, {0.5f, 0.5f}, {46, 46}, {-234 + 52.f * 9, 84 - 108}, [] {
    Session().editor.Change([](LevelDraft& d) {
      auto it = std::find_if(d.goals.begin(), d.goals.end(), [](const DraftGoal& g) { return g.target == "Leaves"; });
      if (it != d.goals.end()) {
        d.goals.erase(it);
        return;
      }
      int breakable = 0;
      // Counts the top row without empty slots and "ir" tiles: of 11 slots with 2 empty and 1
      // "ir", 8 count. The amount is fixed when the goal is put on; later painting does not change
      // it.
      for (int c = 0; c < d.Width(0); ++c) breakable += d.At(0, c) != "." && d.At(0, c) != "ir" ? 1 : 0;
      d.goals.push_back({std::max(breakable, 1), "Leaves"});
    });
  });
  ui::AddImage(leaves, UiArt::Leaf());
  // The cover put on colour and random bubbles.
  const char* coverNames[] = {"plain", "ice", "cloud"};
  const char* coverCodes[] = {"", "i", "c"};
  for (int i = 0; i < 3; ++i) {
    const Vec2 at{-200 + 110.f * static_cast<float>(i), -84};
    GameObject& ring = ui::Node(w, "CoverSelected", t, {0.5f, 0.5f}, {112, 56}, at);
    ui::AddImage(ring, UiArt::Button(ButtonStyle::Orange), Color::White(), true);
    screen.coverRings.push_back({coverCodes[i], &ring});
    // Copied for the handler, which runs long after this loop. A new cover affects what is painted
    // from then on, not the tiles already laid.
    const std::string cover = coverCodes[i];
    Button(w, std::string("Cover ") + coverNames[i], t, ButtonStyle::Purple, {100, 44}, at, coverNames[i], {0.5f, 0.5f},
           [&screen, cover] {
             Session().cover = cover;
             screen.MarkDirty();
           }, 20);
  }
  Button(w, "FieldsButton", t, ButtonStyle::Orange, {150, 48}, {170, -84}, "Level...", {0.5f, 0.5f},
         [&screen] { screen.OpenFieldsPanel(); }, 24);
}

void Actions(World& w, Transform* parent, EditorScreen& screen) {
  GameObject& bar = ui::Node(w, "Actions", parent, {0.5f, 0}, {540, 80}, {0, 40});
  Transform* t = &bar.transform();
  screen.tryButton = &Button(w, "TryButton", t, ButtonStyle::Green, {100, 66}, {-215, 0}, "Try", {0.5f, 0.5f},
                             [&screen] { screen.TryLevel(); }, 26);
  screen.rateButton = &Button(w, "RateButton", t, ButtonStyle::Blue, {100, 66}, {-108, 0}, "Rate", {0.5f, 0.5f}, [&screen] {
    // Checked again for the same reason as in TryLevel, since a rating needs a level without
    // faults.
    if (Session().editor.HasFaults()) {
      screen.Notice("Mend the faults first: a level with faults cannot be rated.");
      return;
    }
    screen.OpenRatePanel();
  }, 26);
  Button(w, "KeepButton", t, ButtonStyle::Orange, {100, 66}, {0, 0}, "Keep", {0.5f, 0.5f}, [&screen] { screen.KeepLevel(false); }, 26);
  Button(w, "ShelfButton", t, ButtonStyle::Purple, {100, 66}, {108, 0}, "Mine", {0.5f, 0.5f}, [&screen] { screen.OpenShelfPanel(); }, 24);
  Button(w, "ShareButton", t, ButtonStyle::Blue, {100, 66}, {215, 0}, "Share", {0.5f, 0.5f}, [&screen] { screen.OpenSharePanel(); }, 24);
}

void BuildEditorScene(World& world) {
  World::BuildScope scope(world);
  GameObject& camera = world.CreateObject("Main Camera");
  camera.AddComponent<Camera>().backgroundColor = Color{0.3f, 0.5f, 0.3f, 1};
  GameObject& canvasObject = world.CreateObject("Canvas");
  canvasObject.AddComponent<Canvas>().order = 100;
  RectTransform::Of(canvasObject);
  Transform* c = &canvasObject.transform();

  GameObject& screenObject = world.CreateObject("EditorScreen");
  // Made before the bars, because their builders store buttons and labels in it and their handlers
  // refer to it.
  auto& screen = screenObject.AddComponent<EditorScreen>();
  screen.canvas = c;

  GameObject& back = ui::Fill(world, "Background", c);
  // The picture keeps the 540 by 960 shape and covers the whole canvas. The controls go into the
  // safe area, clear of notches.
  RectTransform::Of(back).envelopeAspect = 540.f / 960.f;
  screen.background = &ui::AddImage(back, SceneArt::Background("meadow"));
  GameObject& safe = ui::Fill(world, "SafeArea", c);
  RectTransform::Of(safe).insideSafeArea = true;
  Transform* s = &safe.transform();

  TopBar(world, s, screen);
  // The grid fills what the bars leave.
  GameObject& grid = ui::Fill(world, "Grid", s);
  // The row bar's upper edge is at 330 + 28 = 358 and the fault line's lower edge at 108 + 22 =
  // 130, so 362 and 134 leave gaps of 4.
  RectTransform::Of(grid).Stretch(8, 362, 8, 134);
  // The faint image must accept touches, or GridPainter would get none.
  ui::AddImage(grid, Sprite{}, Color{0, 0, 0, 0.18f}).raycastTarget = true;
  grid.AddComponent<GridPainter>().screen = &screen;
  screen.grid = &grid;
  // Lies over the lowest part of the grid, from 366 to 406 above the bottom edge.
  GameObject& notice = ui::Node(world, "Notice", s, {0.5f, 0}, {520, 40}, {0, 386});
  ui::AddImage(notice, UiArt::DarkPill(), Color::White(), true);
  screen.noticeLabel = &ui::Label(world, "Text", &notice.transform(), "", {500, 36}, {}, Small(18));
  // Stacked without gaps from the bottom: actions 0 to 80, palette 80 to 302, row bar 302 to 358.
  // Changing one height means moving those above it and the grid's lower inset.
  RowControls(world, s, screen);
  Palette(world, s, screen);
  Actions(world, s, screen);
}

}  // namespace

// Call it before the editor scene is loaded: it stores where Back and Try lead and makes the scene
// known by name.
void RegisterEditorScene(World& world, std::string homeScene, std::string gameScene) {
  Session().homeScene = std::move(homeScene);
  Session().gameScene = std::move(gameScene);
  world.RegisterScene(kEditorSceneName, BuildEditorScene);
  // Lets automated runs read the level, its faults and the rating as data instead of from the
  // picture. It reads the session, so it answers even when the editor scene is not open.
  Automation::AddProvider("editor", [](World&, nlohmann::json& state) {
    const EditorSession& s = Session();
    nlohmann::json faults = nlohmann::json::array();
    for (const EditorFault& f : s.editor.Faults()) faults.push_back(f.Text());
    state["editor"] = {{"level", s.editor.draft().ToText()}, {"faults", faults}, {"kept", s.keptName},
                       {"notice", s.notice}, {"rating", s.rating.Report()},
                       {"share_code", ShareCode(s.editor.draft())}};
  });
}

// Just stores the code; it is read when the editor scene next starts, and a second call before
// then replaces the first. An empty code opens nothing.
void OpenShareCodeInEditor(std::string code) { Session().pendingCode = std::move(code); }

// The session's own editor, not a copy. A change made through it appears at the screen's next
// update, because the revision moves.
LevelEditor& EditedLevel() { return Session().editor; }

}  // namespace bg
