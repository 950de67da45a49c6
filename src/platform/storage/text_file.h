#pragma once
// Whole-file text reading, writing and appending (test-result files, the credential store).
// Failures return nullopt / false with a logged line; nothing throws.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bg {

// nullopt when the file cannot be read; a missing file is not logged (callers often probe).
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

// Replaces the whole file atomically: the contents go to a temporary file beside it, are flushed
// to the disk and renamed over the old file, so a crash leaves the old or the new contents,
// never a mix. The file gets `mode` (less the umask), also when it replaces an older one.
bool WriteTextFile(const std::filesystem::path& path, std::string_view contents,
                   unsigned mode = 0644);

// Adds to the end of the file, creating it when missing.
bool AppendTextFile(const std::filesystem::path& path, std::string_view text);

// Keeps a damaged file for later study instead of overwriting it: renames it to
// "<path>.damaged-<yyyyMMdd-HHmmss>" (local time of the game's clock; "-2", "-3"... added when
// that name is taken). Returns the new path, or nullopt (logged) when the rename fails.
std::optional<std::filesystem::path> MoveAsideAsDamaged(const std::filesystem::path& path);

}  // namespace bg
