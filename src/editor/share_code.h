#pragma once
// A level as a short code for a link (`?level=CODE`): its fields and slots packed by an
// adaptive range coder (a slot is mostly the same as its left or upper neighbour, and few
// tiles are used at all), a check sum, and URL-safe base64 ("A-Z a-z 0-9 - _", no padding).
// A 12x20 level takes well under 200 characters.
//
// Reading a code never trusts it: its length is bounded first, the check sum must match, every
// count is bounded by the level reader's limits before anything is made, and the level it
// gives is read back through the level reader itself. A damaged code is refused with a message
// that says so.

#include <optional>
#include <string>
#include <string_view>

#include "editor/level_draft.h"

namespace bg {

// Longer codes are refused before they are decoded.
inline constexpr size_t kMaxShareCodeLength = 64 * 1024;

std::string ShareCode(const LevelDraft& draft);
std::optional<LevelDraft> ReadShareCode(std::string_view code, std::string& error);

}  // namespace bg
