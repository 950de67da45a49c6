/*
 * Holds the level being edited with its undo history and its list of faults. Each change to the
 * draft raises revision_ and checks the whole level again, so Faults() speaks of the draft as it
 * stands. Commit is what adds a new step to the history; paints inside a stroke wait for EndStroke
 * to call it. CheckDraft writes the draft out as text and reads it back, and ReadFaultLine ties
 * each resulting line to a slot or goal.
 */
#include "editor/level_editor.h"

#include <algorithm>
#include <charconv>

#include "level/level_checker.h"
#include "level/level_format.h"

namespace bg {

namespace {

constexpr std::string_view kDraftFile = "level";

// "rows[3][5]" -> 3, 5; "rows[3]" -> 3; "goals[1]" -> goal 1.
bool Index(std::string_view text, size_t& at, int& out) {
  // On success `at` moves past the bracket so that calls can follow each other: in "rows[3][5]" it
  // goes from 4 to 7 to 10. On failure `at` and `out` stay as they were. The number must fill the
  // brackets, so "[]" and "[3x]" fail.
  if (at >= text.size() || text[at] != '[') return false;
  const size_t close = text.find(']', at);
  if (close == std::string_view::npos) return false;
  int n = 0;
  auto [end, ec] = std::from_chars(text.data() + at + 1, text.data() + close, n);
  if (ec != std::errc() || end != text.data() + close) return false;
  out = n;
  at = close + 1;
  return true;
}

}  // namespace

EditorFault ReadFaultLine(std::string_view line, std::string_view fileName) {
  EditorFault f;
  std::string prefix = std::string(fileName) + ": ";
  if (line.substr(0, prefix.size()) == prefix) line.remove_prefix(prefix.size());
  // Only the first ": " splits the line, so the message may hold more of them.
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos) {
    f.field = "(file)";
    f.message = std::string(line);
    return f;
  }
  f.field = std::string(line.substr(0, colon));
  f.message = std::string(line.substr(colon + 2));
  std::string_view field = f.field;
  size_t at = 0;
  if (field.substr(0, 4) == "rows") {
    at = 4;
    int r = -1, c = -1;
    if (Index(field, at, r)) {
      f.row = r;
      if (Index(field, at, c)) f.column = c;
    }
  } else if (field.substr(0, 5) == "goals") {
    at = 5;
    int g = -1;
    if (Index(field, at, g)) f.goal = g;
  }
  return f;
}

std::vector<EditorFault> CheckDraft(const LevelDraft& draft) {
  std::vector<EditorFault> faults;
  const std::string text = draft.ToText();
  std::string error;
  std::unique_ptr<LevelInfo> level = text.empty() ? nullptr : ParseLevel(text, kDraftFile, 0, error);
  if (!level) {
    // Empty text means ToLevel refused the draft before the reader ran, so `error` is still empty
    // and is fetched here.
    if (error.empty()) draft.ToLevel(error);
    faults.push_back(ReadFaultLine(error, kDraftFile));
    return faults;
  }
  for (const std::string& line : CheckLevelContent(*level, kDraftFile, text)) {
    EditorFault f = ReadFaultLine(line, kDraftFile);
    if (f.field == "boosters") continue;
    faults.push_back(std::move(f));
  }
  return faults;
}

LevelEditor::LevelEditor(LevelDraft draft) : draft_(std::move(draft)) { Recheck(); }

bool LevelEditor::Paint(int row, int column, const std::string& code) {
  if (!draft_.Inside(row, column) || !IsPaletteCode(code) || draft_.At(row, column) == code) return false;
  // Inside a stroke the copy is skipped, since strokeStart_ already holds the state to go back to.
  LevelDraft before = inStroke_ ? LevelDraft{} : draft_;
  auto& slots = draft_.rows[static_cast<size_t>(row)];
  // Inside judges by Width, not by the stored length, so a short row must be filled before it is
  // indexed.
  if (slots.size() < static_cast<size_t>(draft_.Width(row))) slots.resize(static_cast<size_t>(draft_.Width(row)), ".");
  slots[static_cast<size_t>(column)] = code;
  if (inStroke_) {
    ++revision_;
    Recheck();
  } else {
    Commit(std::move(before));
  }
  return true;
}

void LevelEditor::BeginStroke() {
  if (inStroke_) return;
  inStroke_ = true;
  strokeStart_ = draft_;
}

void LevelEditor::EndStroke() {
  if (!inStroke_) return;
  inStroke_ = false;
  // A stroke that ends where it began adds no step and leaves the redo list alone, though its
  // paints have already moved revision_.
  if (draft_ != strokeStart_) Commit(std::move(strokeStart_));
}

void LevelEditor::AddRow() {
  if (draft_.Rows() >= kMaxLevelRows) return;
  // The new row's index is the row count before the append: after 8 rows it is row 8, even, so
  // full width.
  Change([](LevelDraft& d) { d.rows.emplace_back(static_cast<size_t>(d.Width(d.Rows())), "."); });
}

bool LevelEditor::RemoveRow() {
  if (draft_.Rows() <= 1) return false;
  Change([](LevelDraft& d) { d.rows.pop_back(); });
  return true;
}

bool LevelEditor::SetColumns(int columns) {
  if (columns < kMinColumns || columns > kMaxColumns || columns == draft_.columns) return false;
  Change([columns](LevelDraft& d) {
    d.columns = columns;
    // From 10 columns to 8, row 0 is cut to 8 slots and row 1 to 7. d.columns is set first because
    // Width reads it.
    for (int r = 0; r < d.Rows(); ++r) d.rows[static_cast<size_t>(r)].resize(static_cast<size_t>(d.Width(r)), ".");
  });
  return true;
}

void LevelEditor::Change(const std::function<void(LevelDraft&)>& change) {
  // An open stroke becomes its own step before this change is measured against the draft.
  EndStroke();
  LevelDraft before = draft_;
  change(draft_);
  if (draft_ != before) Commit(std::move(before));
}

void LevelEditor::Reset(LevelDraft draft) {
  // The stroke is dropped, not ended, as its step would go into a history that is about to be
  // cleared.
  inStroke_ = false;
  draft_ = std::move(draft);
  undo_.clear();
  redo_.clear();
  ++revision_;
  Recheck();
}

bool LevelEditor::Undo() {
  EndStroke();
  if (undo_.empty()) return false;
  redo_.push_back(std::move(draft_));
  draft_ = std::move(undo_.back());
  undo_.pop_back();
  ++revision_;
  Recheck();
  return true;
}

bool LevelEditor::Redo() {
  // Ending a stroke that changed something clears redo_, so Redo then returns false. undo_ needs
  // no trimming here: redo entries came off it, so both together stay within kUndoSteps.
  EndStroke();
  if (redo_.empty()) return false;
  undo_.push_back(std::move(draft_));
  draft_ = std::move(redo_.back());
  redo_.pop_back();
  ++revision_;
  Recheck();
  return true;
}

void LevelEditor::Commit(LevelDraft before) {
  undo_.push_back(std::move(before));
  if (undo_.size() > kUndoSteps) undo_.erase(undo_.begin());
  redo_.clear();
  ++revision_;
  Recheck();
}

void LevelEditor::Recheck() { faults_ = CheckDraft(draft_); }

}  // namespace bg
