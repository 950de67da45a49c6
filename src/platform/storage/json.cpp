/*
 * Turns JSON text into values with nlohmann/json and reads members out of them with checks on
 * type, size and range. Text passes a bracket count before the parser sees it, and a parser
 * exception becomes an empty result with a shortened message. The member readers share one lookup
 * and give nothing when the member is missing or unsuitable. Readers with limits set by the caller
 * compare before they convert or copy.
 */
#include "platform/storage/json.h"

#include <cmath>
#include <limits>

namespace bg {
namespace {

// Depth of brackets outside strings; stops counting once past the limit.
bool NestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // An escaped quote must not end the string: in "a\"[" the bracket is still text and does not
      // count.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The depth rises before the test, so 256 open brackets pass and the 257th is refused.
      // Whether the brackets match is left to the parser.
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// nlohmann's messages start with "[json.exception.parse_error.101] " and may quote the text
// last read; keep the position and the reason only.
std::string CleanMessage(std::string message) {
  if (!message.empty() && message.front() == '[') {
    const size_t close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  const std::string quoteStart = "; last read: '";
  const size_t quote = message.find(quoteStart);
  if (quote != std::string::npos) {
    const std::string expectedStart = "'; expected ";
    // Searches from the end, since the quoted input may itself contain these words. In "unexpected
    // end of input; last read: '{'; expected string literal" the cut runs through the closing
    // quote mark and leaves "unexpected end of input; expected string literal". Without an
    // expected part, everything from the quote on goes.
    const size_t expected = message.rfind(expectedStart);
    if (expected != std::string::npos && expected >= quote + quoteStart.size()) {
      message.erase(quote, expected + 1 - quote);
    } else {
      message.erase(quote);
    }
  }
  return message;
}

// The pointer leads into the object itself, so it holds only while that object lives and the
// member stays in place.
const nlohmann::json* Member(const nlohmann::json& object, std::string_view member) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(member);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error) {
  const auto fail = [&](std::string why) -> std::optional<nlohmann::json> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (NestsTooDeep(text)) {
    return fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  }
  try {
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end());
    if (error) error->clear();
    return value;
  } catch (const nlohmann::json::exception& e) {
    return fail(CleanMessage(e.what()));
  } catch (const std::exception& e) {
    return fail(std::string("cannot parse: ") + e.what());
  }
}

std::string ToJsonText(const nlohmann::json& value) {
  try {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return "null";  // only out of memory gets here
  }
}

std::optional<int> JsonInt(const nlohmann::json& object, std::string_view member) {
  const nlohmann::json* v = Member(object, member);
  if (!v) return std::nullopt;
  // The unsigned test must come first, because nlohmann's is_number_integer is also true for
  // unsigned values. Reading 3000000000 as unsigned and comparing it with 2147483647 gives
  // nullopt. A float such as 3.0 matches neither test and is refused here, unlike in JsonWholeIn.
  if (v->is_number_unsigned()) {
    const auto u = v->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(u);
  }
  if (v->is_number_integer()) {
    const auto i = v->get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
    return static_cast<int>(i);
  }
  return std::nullopt;
}

std::optional<double> JsonNumber(const nlohmann::json& object, std::string_view member) {
  const nlohmann::json* v = Member(object, member);
  if (!v || !v->is_number()) return std::nullopt;
  // Integers are accepted too; beyond 2^53 a double may round them.
  return v->get<double>();
}

std::optional<bool> JsonBool(const nlohmann::json& object, std::string_view member) {
  const nlohmann::json* v = Member(object, member);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<std::string> JsonString(const nlohmann::json& object, std::string_view member) {
  const nlohmann::json* v = Member(object, member);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<int64_t> JsonWholeIn(const nlohmann::json& value, int64_t min, int64_t max,
                                   JsonRange range) {
  // Where the number lies against the range, worked out without any conversion that wraps.
  enum class Place { Below, In, Above } place = Place::In;
  int64_t n = 0;
  if (value.is_number_unsigned()) {
    const auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      place = Place::Above;
    } else {
      n = static_cast<int64_t>(u);
    }
  } else if (value.is_number_integer()) {
    n = value.get<int64_t>();
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    // Infinity and NaN have no whole value, so they give nullopt even with Clamp.
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    // 2^63 is exact as a double; anything from there up does not fit an int64.
    if (d >= 9223372036854775808.0) {
      place = Place::Above;
    } else if (d < -9223372036854775808.0) {
      // The test is strict because -2^63 itself fits an int64. What passes both tests is whole and
      // in range, so the cast below is well defined.
      place = Place::Below;
    } else {
      n = static_cast<int64_t>(d);
    }
  } else {
    return std::nullopt;
  }
  // A place already found to be outside is kept, as n is still 0 then and says nothing. With a
  // range of 0 to 100, 1e30 stays Above, giving 100 under Clamp and nullopt under Refuse.
  if (place == Place::In && n < min) place = Place::Below;
  if (place == Place::In && n > max) place = Place::Above;
  if (place == Place::In) return n;
  if (range == JsonRange::Refuse) return std::nullopt;
  return place == Place::Below ? min : max;
}

std::optional<int> JsonIntIn(const nlohmann::json& object, std::string_view member, int min,
                             int max, JsonRange range) {
  const nlohmann::json* v = Member(object, member);
  if (!v) return std::nullopt;
  const std::optional<int64_t> n = JsonWholeIn(*v, min, max, range);
  if (!n) return std::nullopt;
  // Both limits are ints, so a result inside them, or clamped to one, always fits.
  return static_cast<int>(*n);
}

std::optional<std::string> JsonStringAtMost(const nlohmann::json& object, std::string_view member,
                                            size_t maxBytes) {
  const nlohmann::json* v = Member(object, member);
  // get_ref looks at the stored string without copying it, so an overlong text is turned away
  // before any copy is made.
  if (!v || !v->is_string() || v->get_ref<const std::string&>().size() > maxBytes) {
    return std::nullopt;
  }
  return v->get<std::string>();
}

const nlohmann::json* JsonArrayAtMost(const nlohmann::json& object, std::string_view member,
                                      size_t maxSize) {
  const nlohmann::json* v = Member(object, member);
  if (!v || !v->is_array() || v->size() > maxSize) return nullptr;
  // Borrowed from the object, not a copy; the caller must keep the object alive while using it.
  return v;
}

}  // namespace bg
