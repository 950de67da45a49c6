// The editor's model: painting, rows and columns, undo and redo, the checker's faults tied to
// slots and fields, and the round trips through the content format and the share code, with
// the shipped levels as the table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/level_editor.h"
#include "editor/share_code.h"
#include "level/file_utils.h"
#include "platform/storage/content.h"

namespace bg {
namespace {

// A small level without faults: two full rows of red and blue, a red goal.
LevelDraft SoundLevel() {
  LevelDraft d = LevelDraft::Empty(6, 2);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < d.Width(r); ++c) d.rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = c < 3 ? "R" : "B";
  }
  return d;
}

std::vector<std::string> FaultFields(const LevelEditor& e) {
  std::vector<std::string> out;
  for (const EditorFault& f : e.Faults()) out.push_back(f.field);
  return out;
}

TEST(LevelEditor, PaintsSlotsWithTheFormatsCodesOnly) {
  LevelEditor e(SoundLevel());
  ASSERT_FALSE(e.HasFaults()) << e.Faults()[0].Text();
  struct Case {
    int row, column;
    std::string code;
    bool changes;
  } cases[] = {
      {0, 0, "Gi", true},    // a colour under ice
      {0, 0, "Gi", false},   // already there: no step
      {1, 4, "3c", true},    // a random colour under cloud
      {1, 5, "R", false},    // odd rows are one slot shorter
      {2, 0, "R", false},    // below the last row
      {0, -1, "R", false},
      {0, 1, "Rx", false},   // not a code of the format
      {0, 1, "", false},
      {0, 2, ".", true},     // the eraser
      {0, 3, "hb", true},
  };
  int steps = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(e.Paint(c.row, c.column, c.code), c.changes) << c.row << "," << c.column << " " << c.code;
    if (c.changes) {
      ++steps;
      EXPECT_EQ(e.draft().At(c.row, c.column), c.code);
    }
  }
  int undone = 0;
  while (e.Undo()) ++undone;
  EXPECT_EQ(undone, steps);
  EXPECT_EQ(e.draft(), SoundLevel());
}

TEST(LevelEditor, EveryPaletteCodeReadsBackThroughTheFormat) {
  LevelDraft d = LevelDraft::Empty(12, 7);
  const auto& codes = PaletteCodes();
  EXPECT_EQ(codes.size(), 1u + 30 + 30 + 8);  // eraser, 10 colours and 10 random colours x 3 covers, 8 others
  for (size_t i = 0; i < codes.size(); ++i) {
    const int r = static_cast<int>(i) / 11, c = static_cast<int>(i) % 11;
    d.rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = codes[i];
  }
  std::string error;
  std::optional<LevelDraft> back = LevelDraft::FromText(d.ToText(), "t", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, d);
}

TEST(LevelEditor, AStrokeIsOneStepAndRedoGoesOnlyAfterAnUndo) {
  LevelEditor e(SoundLevel());
  e.BeginStroke();
  for (int c = 0; c < 6; ++c) e.Paint(0, c, "G");
  e.Paint(0, 0, "G");  // dragged back over a slot
  e.EndStroke();
  e.BeginStroke();
  e.EndStroke();  // a tap that changed nothing
  ASSERT_TRUE(e.CanUndo());
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(e.draft(), SoundLevel());
  EXPECT_FALSE(e.CanUndo());
  ASSERT_TRUE(e.Redo());
  EXPECT_EQ(e.draft().At(0, 5), "G");
  e.Undo();
  e.Change([](LevelDraft& d) { d.shots = 12; });
  EXPECT_FALSE(e.CanRedo()) << "a new change drops what was undone";
}

TEST(LevelEditor, KeepsTheLastUndoStepsInOrder) {
  LevelEditor e(SoundLevel());
  const int changes = static_cast<int>(LevelEditor::kUndoSteps) + 30;
  for (int i = 1; i <= changes; ++i) e.Change([i](LevelDraft& d) { d.shots = i; });
  int undone = 0;
  while (e.Undo()) {
    ++undone;
    EXPECT_EQ(e.draft().shots, changes - undone);
  }
  EXPECT_EQ(undone, static_cast<int>(LevelEditor::kUndoSteps));
  int redone = 0;
  while (e.Redo()) ++redone;
  EXPECT_EQ(redone, undone);
  EXPECT_EQ(e.draft().shots, changes);
}

TEST(LevelEditor, RowsAtTheBottomAndColumnsInRange) {
  LevelEditor e(SoundLevel());
  e.AddRow();
  ASSERT_EQ(e.draft().Rows(), 3);
  EXPECT_EQ(e.draft().rows[2].size(), 6u);
  EXPECT_TRUE(e.RemoveRow());
  EXPECT_TRUE(e.RemoveRow());
  EXPECT_FALSE(e.RemoveRow()) << "the last row stays";
  EXPECT_EQ(e.draft().Rows(), 1);

  EXPECT_TRUE(e.SetColumns(8));
  EXPECT_EQ(e.draft().rows[0].size(), 8u);
  EXPECT_EQ(e.draft().At(0, 7), ".");
  EXPECT_TRUE(e.SetColumns(4));
  EXPECT_EQ(e.draft().rows[0].size(), 4u);
  EXPECT_FALSE(e.SetColumns(LevelEditor::kMinColumns - 1));
  EXPECT_FALSE(e.SetColumns(LevelEditor::kMaxColumns + 1));
  EXPECT_FALSE(e.SetColumns(4));
  e.Undo();
  EXPECT_EQ(e.draft().At(0, 4), "B") << "undo brings the cut slots back";
}

TEST(LevelEditor, FaultsAreTiedToTheirSlotOrField) {
  struct Case {
    const char* what;
    std::function<void(LevelDraft&)> change;
    std::string field;
    int row, column, goal;
  } cases[] = {
      {"a bubble hanging from nothing", [](LevelDraft& d) {
         d.rows.emplace_back(6, ".");
         d.rows.emplace_back(5, ".");
         d.rows[3][2] = "R";
       },
       "rows[3][2]", 3, 2, -1},
      {"a colour not listed", [](LevelDraft& d) { d.rows[1][0] = "Y"; }, "rows[1][0]", 1, 0, -1},
      {"a random colour past the list", [](LevelDraft& d) { d.rows[0][5] = "5i"; }, "rows[0][5]", 0, 5, -1},
      {"no shots", [](LevelDraft& d) { d.shots = 0; }, "shots", -1, -1, -1},
      {"stars that do not rise", [](LevelDraft& d) { d.stars = {100, 90, 300}; }, "stars", -1, -1, -1},
      {"more fish asked than there are", [](LevelDraft& d) { d.goals.push_back({2, "Fish"}); }, "goals[1]", -1, -1, 1},
      {"an unknown theme", [](LevelDraft& d) { d.background = "moon"; }, "background", -1, -1, -1},
      {"no colours", [](LevelDraft& d) { d.colours.clear(); }, "colors", -1, -1, -1},
  };
  for (const Case& c : cases) {
    LevelEditor e(SoundLevel());
    e.Change(c.change);
    ASSERT_TRUE(e.HasFaults()) << c.what;
    const EditorFault& f = e.Faults().front();
    EXPECT_EQ(f.field, c.field) << c.what << ": " << f.Text();
    EXPECT_EQ(f.row, c.row) << c.what;
    EXPECT_EQ(f.column, c.column) << c.what;
    EXPECT_EQ(f.goal, c.goal) << c.what;
    EXPECT_FALSE(f.message.empty());
    e.Undo();
    EXPECT_FALSE(e.HasFaults()) << c.what << ": the check runs again on undo";
  }
  // The booster plan of the shipped levels is no fault of a level of one's own.
  LevelEditor e(SoundLevel());
  e.Change([](LevelDraft& d) { d.boosters[0] = true; });
  EXPECT_EQ(FaultFields(e), std::vector<std::string>{});
}

TEST(LevelEditor, ShippedLevelsGoThroughTheFileAndTheShareCodeUnchanged) {
  const int last = FileUtils::LastShippedLevel();
  ASSERT_GE(last, 60);
  for (int n = 1; n <= last; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const std::optional<std::string> text = ReadContentText(FileUtils::LevelPath(n));
    ASSERT_TRUE(text);
    std::string error;
    std::optional<LevelDraft> draft = LevelDraft::FromText(*text, "shipped", error);
    ASSERT_TRUE(draft) << error;
    // editor -> file -> reader -> editor
    LevelEditor editor(*draft);
    editor.Paint(0, 0, editor.draft().At(0, 0) == "R" ? "B" : "R");
    editor.Undo();
    std::optional<LevelDraft> again = LevelDraft::FromText(editor.draft().ToText(), "kept", error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, *draft);
    EXPECT_EQ(again->ToText(), draft->ToText());
    // level -> share code -> level
    const std::string code = ShareCode(*draft);
    std::optional<LevelDraft> shared = ReadShareCode(code, error);
    ASSERT_TRUE(shared) << error;
    EXPECT_EQ(*shared, *draft);
    // The shipped levels pass the editor's check as they pass the level checker.
    EXPECT_FALSE(editor.HasFaults()) << editor.Faults().front().Text();
  }
}

}  // namespace
}  // namespace bg
