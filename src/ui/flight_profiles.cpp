/*
 * Turns the JSON text of named flight profiles into FlightProfile records and hands them out by
 * name. ParseFlightProfiles walks the document, ReadProfile checks one entry and ReadCurve one of
 * its curves; a fault ends that entry while the others go on. All of them report through one
 * shared Faults object, which also settles the result. FlightProfileNamed parses the shipped text
 * on its first call.
 */
#include "ui/flight_profiles.h"

#include <optional>
#include <set>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"

namespace bg {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kResource = "FlightProfiles";
constexpr std::string_view kFileName = "content/flightprofiles.json";
// The fault text for a bad name spells this limit out, so the two have to change together.
constexpr size_t kMaxNameBytes = 32;
// Curve values stay in a band a designer could want (overshoots, a dip before the rise).
constexpr double kMinCurveValue = -3, kMaxCurveValue = 4, kMaxTangent = 50;

// Appends fault lines to the caller's string, held by reference. Calling it returns false, so a
// reader can report and fail in one statement. The flag is separate because the string may already
// hold earlier lines.
struct Faults {
  std::string_view file;
  std::string& lines;
  bool any = false;
  bool operator()(const std::string& field, const std::string& what) {
    if (!lines.empty()) lines += "\n";
    lines += std::string(file) + ": " + field + ": " + what;
    any = true;
    return false;
  }
};

std::optional<double> NumberIn(const Json& v, std::string_view key, double lo, double hi) {
  auto n = JsonNumber(v, key);
  // Written as a negated in-range test so that NaN, which fails both comparisons, is refused too.
  if (!n || !(*n >= lo && *n <= hi)) return std::nullopt;
  return n;
}

// Collects the keys in a local list and assigns out last, so a faulty curve leaves out untouched.
bool ReadCurve(const Json& v, const std::string& field, AnimationCurve& out, Faults& fault) {
  if (!v.is_array() || v.empty() || v.size() > kMaxCurveKeys) {
    return fault(field, "must be a list of 1 to " + std::to_string(kMaxCurveKeys) + " keys");
  }
  std::vector<Keyframe> keys;
  for (size_t i = 0; i < v.size(); ++i) {
    const std::string at = field + "[" + std::to_string(i) + "]";
    const Json& k = v[i];
    if (!k.is_object()) return fault(at, "must be an object");
    for (auto it = k.begin(); it != k.end(); ++it) {
      if (it.key() != "time" && it.key() != "value" && it.key() != "inTangent" && it.key() != "outTangent") {
        return fault(at + "." + it.key(), "unknown field");
      }
    }
    Keyframe key;
    auto t = NumberIn(k, "time", 0, 1);
    if (!t) return fault(at + ".time", "must be a number from 0 to 1");
    auto value = NumberIn(k, "value", kMinCurveValue, kMaxCurveValue);
    if (!value) return fault(at + ".value", "must be a number from -3 to 4");
    key.time = static_cast<float>(*t);
    key.value = static_cast<float>(*value);
    for (auto [name, member] : {std::pair{"inTangent", &Keyframe::inTangent}, std::pair{"outTangent", &Keyframe::outTangent}}) {
      // An absent tangent keeps the Keyframe default; one that is present but unusable fails the
      // whole curve.
      if (!k.contains(name)) continue;
      auto tangent = NumberIn(k, name, -kMaxTangent, kMaxTangent);
      if (!tangent) return fault(at + "." + name, "must be a number from -50 to 50");
      key.*member = static_cast<float>(*tangent);
    }
    // Times must rise strictly, compared after narrowing to float: keys at 0, 0.5 and 0.5 fail on
    // the third.
    if (!keys.empty() && key.time <= keys.back().time) return fault(at + ".time", "must be later than the key before");
    keys.push_back(key);
  }
  out = AnimationCurve(std::move(keys));
  return true;
}

// Writes into p as it goes and returns at the first fault, so on false p may be half filled and
// the caller has to discard it.
bool ReadProfile(const Json& v, const std::string& field, FlightProfile& p, Faults& fault) {
  if (!v.is_object()) return fault(field, "must be an object");
  static const std::set<std::string, std::less<>> known = {
      "xMoveCurve",    "yMoveCurve",   "speed",        "intervalBetweenCoin", "flipDirection",
      "wantToInScale", "pauseDelay",   "isScalingAnimation", "initialScale", "endScale"};
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!known.count(it.key())) return fault(field + "." + it.key(), "unknown field");
  }
  for (auto [name, curve] : {std::pair{"xMoveCurve", &p.xMoveCurve}, std::pair{"yMoveCurve", &p.yMoveCurve}}) {
    // Both curves are required even though FlightProfile has defaults for them; the numbers,
    // scales and flags below may be left out.
    if (!v.contains(name)) return fault(field + "." + name, "missing");
    if (!ReadCurve(v[name], field + "." + name, *curve, fault)) return false;
  }
  struct Number {
    const char* name;
    float* member;
    double lo, hi;
    const char* what;
  };
  const Number numbers[] = {
      {"speed", &p.speed, 0.05, 10, "must be a number of seconds from 0.05 to 10"},
      {"intervalBetweenCoin", &p.intervalBetweenCoin, 0, 2, "must be a number of seconds from 0 to 2"},
      {"pauseDelay", &p.pauseDelay, 0, 5, "must be a number of seconds from 0 to 5"},
  };
  for (const Number& n : numbers) {
    if (!v.contains(n.name)) continue;
    auto value = NumberIn(v, n.name, n.lo, n.hi);
    if (!value) return fault(field + "." + n.name, n.what);
    *n.member = static_cast<float>(*value);
  }
  for (auto [name, scale] : {std::pair{"initialScale", &p.initialScale}, std::pair{"endScale", &p.endScale}}) {
    if (!v.contains(name)) continue;
    auto value = NumberIn(v, name, 0, 10);
    if (!value) return fault(field + "." + name, "must be a number from 0 to 10");
    // One number scales x and y alike while z stays 1: 0.6 becomes (0.6, 0.6, 1).
    const auto s = static_cast<float>(*value);
    *scale = {s, s, 1};
  }
  for (auto [name, flag] : {std::pair{"flipDirection", &p.flipDirection}, std::pair{"wantToInScale", &p.wantToInScale},
                            std::pair{"isScalingAnimation", &p.isScalingAnimation}}) {
    if (!v.contains(name)) continue;
    auto b = JsonBool(v, name);
    if (!b) return fault(field + "." + name, "must be true or false");
    *flag = *b;
  }
  return true;
}

}  // namespace

bool ParseFlightProfiles(std::string_view text, std::string_view fileName, FlightProfiles& out, std::string& errors) {
  Faults fault{fileName, errors};
  std::string parseError;
  auto root = ParseJson(text, &parseError);
  if (!root) return fault("(file)", "not valid JSON: " + parseError);
  if (!root->is_object()) return fault("(file)", "must be a JSON object");
  for (auto it = root->begin(); it != root->end(); ++it) {
    // Makes the result false but does not return, so the profiles are still read.
    if (it.key() != "profiles") fault(it.key(), "unknown field");
  }
  auto profiles = root->find("profiles");
  if (profiles == root->end() || !profiles->is_object()) return fault("profiles", "missing or not an object");
  if (profiles->size() > kMaxFlightProfiles) {
    return fault("profiles", "more than " + std::to_string(kMaxFlightProfiles) + " profiles");
  }
  for (auto it = profiles->begin(); it != profiles->end(); ++it) {
    const std::string field = "profiles." + it.key();
    if (it.key().empty() || it.key().size() > kMaxNameBytes) {
      fault(field, "a name of 1 to 32 bytes");
      continue;
    }
    FlightProfile profile;
    // Replaces an entry of the same name already in out; other entries stay, since out is not
    // cleared first.
    if (ReadProfile(it.value(), field, profile, fault)) out[it.key()] = std::move(profile);
  }
  return !fault.any;
}

const FlightProfile& FlightProfileNamed(std::string_view name) {
  // Built once and kept for the rest of the run, so returned references stay valid. After a failed
  // read the map stays empty and every name gets the plain flight.
  static const FlightProfiles shipped = [] {
    FlightProfiles profiles;
    auto text = ReadContentText(kResource);
    if (!text) {
      Log::Error(std::string(kFileName) + ": (file): missing; reward flights take a plain path");
      return profiles;
    }
    std::string errors;
    if (!ParseFlightProfiles(*text, kFileName, profiles, errors)) Log::Error(errors);
    return profiles;
  }();
  static const FlightProfile plain;
  auto it = shipped.find(name);
  if (it != shipped.end()) return it->second;
  // Names already reported, so a missing profile asked for repeatedly logs one line.
  static std::set<std::string, std::less<>> told;
  if (told.insert(std::string(name)).second) {
    Log::Error(std::string(kFileName) + ": profiles." + std::string(name) + ": missing; a plain flight is used");
  }
  return plain;
}

}  // namespace bg
