#pragma once
// Authored content (level definitions, the tuning record) read by resource path.
//
// Path rule: a resource path is segments separated by '/'. The first segment (the resource kind)
// is lower-cased, the others are kept as written, and ".json" is appended:
//   "Levels/7"          -> <content root>/levels/7.json
//   "Kind/Sub/Name"     -> <content root>/kind/Sub/Name.json
// Paths that could leave the content folder or name something odd are refused: empty paths and
// empty segments, "." and ".." segments, a leading '/', backslashes and NUL characters.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bg {

// The folder set by SetContentRoot, else BUBBLEGROVE_CONTENT_DIR when set, else the source
// tree's content/ folder compiled in by the build.
std::filesystem::path ContentRoot();
// For tests, and for the web build which mounts the content at "/content". An empty path
// clears the setting.
void SetContentRoot(std::filesystem::path root);

// The file a resource path names, or nullopt (with a logged line) for a refused path.
std::optional<std::filesystem::path> ContentFilePath(std::string_view resourcePath);

// The file's text, or nullopt when the path is refused or the file is missing or unreadable.
// A missing file is not logged: asking whether level N exists is normal.
std::optional<std::string> ReadContentText(std::string_view resourcePath);

}  // namespace bg
