#pragma once
// JSON for records read from outside the program (the player record, cloud answers, remote
// records, content files). Nothing here throws: a bad record is an answer, not an exception.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bg {

// Deeper nesting than this is refused before parsing; no record of ours comes close, and it
// keeps hostile input from exhausting the stack when the value is later copied or printed.
inline constexpr int kMaxJsonDepth = 256;

// The parsed value, or nullopt with `error` (when given) set to a line saying where and why,
// e.g. "parse error at line 1, column 9: syntax error while parsing object - unexpected end of
// input; expected string literal". The error never quotes the input, so it is safe to log even
// for a record that holds a secret.
std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error = nullptr);

// Compact text (no white space), members in the value's order. Invalid UTF-8 in strings is
// replaced rather than thrown about.
std::string ToJsonText(const nlohmann::json& value);

// A member of an object, when present with the right type. Ints must be whole numbers in range;
// nullopt for a missing member, a wrong type or a value that is not an object.
std::optional<int> JsonInt(const nlohmann::json& object, std::string_view member);
std::optional<double> JsonNumber(const nlohmann::json& object, std::string_view member);
std::optional<bool> JsonBool(const nlohmann::json& object, std::string_view member);
std::optional<std::string> JsonString(const nlohmann::json& object, std::string_view member);

// Limits for record readers: whatever a stored or received record says, nothing is read past
// them, so a record never loops, allocates or wraps by a number it carries.
enum class JsonRange {
  Refuse,  // a number outside the range gives nullopt
  Clamp    // a number outside the range gives the nearest end of it
};
// A whole number in [min, max]. 3.0 counts as 3 and 1e30 as a number above any range; a
// fraction or another type gives nullopt. A number is never wrapped: an unsigned 64-bit value
// or a huge one is above the range, never -1 or any value inside it.
std::optional<int64_t> JsonWholeIn(const nlohmann::json& value, int64_t min, int64_t max,
                                   JsonRange range = JsonRange::Refuse);
// The same for a member of an object (nullopt when missing or not an object).
std::optional<int> JsonIntIn(const nlohmann::json& object, std::string_view member, int min,
                             int max, JsonRange range = JsonRange::Refuse);
// A text member of at most `maxBytes` bytes; a longer one gives nullopt.
std::optional<std::string> JsonStringAtMost(const nlohmann::json& object, std::string_view member,
                                            size_t maxBytes);
// An array member of at most `maxSize` elements, or null when it is missing, not an array or
// longer.
const nlohmann::json* JsonArrayAtMost(const nlohmann::json& object, std::string_view member,
                                      size_t maxSize);

}  // namespace bg
