#pragma once
// JSON for records read from outside the program (the player record, cloud answers, remote
// records, content files). Nothing here throws: a bad record is an answer, not an exception.

#include <nlohmann/json.hpp>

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

}  // namespace bg
