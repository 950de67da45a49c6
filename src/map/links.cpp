/*
 * Turns a JSON text into link settings and keeps one parsed copy in memory. The first Links() call
 * reads the content text, parses it and logs the collected problems as one message; later calls
 * return the stored copy until ReloadLinks() empties it.
 */
#include "map/links.h"

#include <optional>

#include "platform/core/app_services.h"
#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"

namespace bg {

namespace {

constexpr const char* kFile = "content/links.json";
constexpr size_t kMaxSummaryLength = 4000;

// An empty optional means "not read yet". A failed read stores default settings instead, so it is
// not tried and logged again on the next call.
std::optional<LinkSettings>& Cached() {
  static std::optional<LinkSettings> links;
  return links;
}

// Puts the newline before a line and not after it, so the joined text has no blank line at its
// end. A null errors drops the message.
void AddError(std::string* errors, const std::string& line) {
  if (!errors) return;
  if (!errors->empty()) *errors += '\n';
  *errors += line;
}

}  // namespace

LinkSettings ParseLinkSettings(const std::string& text, const std::string& file, std::string* errors) {
  LinkSettings links;
  std::string parseError;
  std::optional<nlohmann::json> root = ParseJson(text, &parseError);
  if (!root) {
    AddError(errors, file + ": " + parseError);
    return links;
  }
  if (!root->is_object()) {
    AddError(errors, file + ": (file): not an object");
    return links;
  }
  // An empty value covers both an absent member and one of another type; contains() tells the two
  // apart for the message.
  auto link = [&](const char* member, std::string& out) {
    std::optional<std::string> value = JsonString(*root, member);
    if (!value) {
      AddError(errors, file + ": " + member + ": " + (root->contains(member) ? "not a text" : "missing"));
    } else if (!AppServices::IsOpenableUrl(*value)) {
      AddError(errors, file + ": " + member + ": not an http or https link");
    } else {
      out = *value;
    }
  };
  link("gameStorePage", links.gameStorePage);
  link("promotedGameStorePage", links.promotedGameStorePage);
  link("privacyPolicy", links.privacyPolicy);
  if (std::optional<std::string> summary = JsonString(*root, "privacySummary")) {
    // A longer summary is refused whole, not cut: size() 4000 passes, 4001 leaves the field empty.
    if (summary->size() > kMaxSummaryLength) {
      AddError(errors, file + ": privacySummary: longer than " + std::to_string(kMaxSummaryLength) + " characters");
    } else {
      links.privacySummary = *summary;
    }
  } else {
    AddError(errors, file + ": privacySummary: " + (root->contains("privacySummary") ? "not a text" : "missing"));
  }
  return links;
}

const LinkSettings& Links() {
  std::optional<LinkSettings>& cached = Cached();
  if (!cached) {
    std::string errors;
    if (std::optional<std::string> text = ReadContentText("Links")) {
      cached = ParseLinkSettings(*text, kFile, &errors);
    } else {
      cached = LinkSettings{};
      errors = std::string(kFile) + ": (file): missing";
    }
    if (!errors.empty()) Log::Error(errors);
  }
  return *cached;
}

// Destroys the stored settings, so a reference taken from Links() earlier must not be used
// afterwards.
void ReloadLinks() { Cached().reset(); }

}  // namespace bg
