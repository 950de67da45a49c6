#pragma once
// The links the game opens outside itself, set in content (content/links.json): the game's
// own store page (the rating prompt), the store page of the game we promote, and the privacy
// policy document with the short summary the privacy popup shows.

#include <string>

namespace bg {

struct LinkSettings {
  std::string gameStorePage;
  std::string promotedGameStorePage;
  std::string privacyPolicy;
  std::string privacySummary;
};

// Reads content/links.json. A missing file, a broken one or a bad member is logged once with the
// file and the member named; what could be read is kept and the rest stays empty (such a link is
// then refused, and logged, when it is opened).
LinkSettings ParseLinkSettings(const std::string& text, const std::string& file, std::string* errors);
// The settings of content/links.json, read on first use.
const LinkSettings& Links();
// For tests: the next Links() reads the file again.
void ReloadLinks();

}  // namespace bg
