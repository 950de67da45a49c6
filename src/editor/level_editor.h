#pragma once
// The editor's model: the level being made, every change to it, undo and redo, and the level
// checker's verdict after each change, each fault tied to the slot or the field it is about.
//
//   LevelEditor editor(LevelDraft::Empty());
//   editor.BeginStroke();                     // a finger goes down on the grid
//   editor.Paint(0, 3, "R");                  // ... and drags over slots
//   editor.Paint(0, 4, "R");
//   editor.EndStroke();                       // one step of undo for the whole drag
//   editor.Change([](LevelDraft& d) { d.shots = 25; });
//   editor.Undo();                            // shots back, then the stroke
//   for (const EditorFault& f : editor.Faults()) ...
//
// A change that leaves the level as it was is no step. At most kUndoSteps steps are kept; the
// oldest goes first.

#include <functional>
#include <string>
#include <vector>

#include "editor/level_draft.h"

namespace bg {

// One fault of the level checker (or the reader), in words, and what it is about.
struct EditorFault {
  std::string field;    // "rows[3][5]", "shots", "goals[1]", "stars", "colors", "(file)"...
  std::string message;  // what is wrong, in the checker's words
  int row = -1, column = -1;  // the slot, when it is about one (row alone: a whole row)
  int goal = -1;              // the goal line, when it is about one
  std::string Text() const { return field + ": " + message; }
};

// Splits the checker's lines ("<file>: <field>: <what>") into faults tied to slots and fields.
EditorFault ReadFaultLine(std::string_view line, std::string_view fileName);

// The checker's verdict on a draft. The booster plan of the shipped levels (which booster each
// level number offers) is left out: a level of one's own offers what its author picks.
std::vector<EditorFault> CheckDraft(const LevelDraft& draft);

class LevelEditor {
 public:
  static constexpr size_t kUndoSteps = 200;
  static constexpr int kMinColumns = 4;
  static constexpr int kMaxColumns = 14;

  explicit LevelEditor(LevelDraft draft = LevelDraft::Empty());

  const LevelDraft& draft() const { return draft_; }
  const std::vector<EditorFault>& Faults() const { return faults_; }
  bool HasFaults() const { return !faults_.empty(); }
  // Counts every change (undo and redo included): a view redraws when it moves.
  int Revision() const { return revision_; }

  // Puts `code` into slot (row, column); false when the slot or the code is not one (nothing
  // changes then) or the slot holds it already. Outside a stroke each paint is a step.
  bool Paint(int row, int column, const std::string& code);
  void BeginStroke();
  void EndStroke();
  bool InStroke() const { return inStroke_; }

  // Rows are added and removed at the bottom; the last row stays.
  void AddRow();
  bool RemoveRow();
  // Columns from kMinColumns to kMaxColumns; slots past the new width go, new ones are empty.
  bool SetColumns(int columns);
  // Any other change of the draft, as one step.
  void Change(const std::function<void(LevelDraft&)>& change);
  // Starts again from another level (opened, imported, a share code): no undo back past it.
  void Reset(LevelDraft draft);

  bool CanUndo() const { return undo_.size() > 0; }
  bool CanRedo() const { return redo_.size() > 0; }
  bool Undo();
  bool Redo();

 private:
  void Commit(LevelDraft before);
  void Recheck();

  LevelDraft draft_;
  std::vector<LevelDraft> undo_, redo_;
  std::vector<EditorFault> faults_;
  LevelDraft strokeStart_;
  bool inStroke_ = false;
  int revision_ = 0;
};

}  // namespace bg
