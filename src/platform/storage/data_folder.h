#pragma once
// The per-user folder where the game keeps its files (preferences, credentials, test results).

#include <filesystem>

namespace bg {

// BUBBLEGROVE_DATA_DIR when set, else $XDG_DATA_HOME/bubblegrove, else
// $HOME/.local/share/bubblegrove. Missing folders on the way are created with mode 0700 (the
// folder holds the player's credentials); a failure is logged and the path returned anyway, so
// the stores that open files inside report their own errors and fall back.
std::filesystem::path PersistentDataPath();

// The user's home folder: $HOME, else the user database's, else ".".
std::filesystem::path HomeFolder();

// mkdir -p: creates the missing folders of `folder` with `mode`. True when it exists afterwards.
bool CreateFolders(const std::filesystem::path& folder, unsigned mode = 0700);

}  // namespace bg
