#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace airlift {

struct DataDirectoryResult {
  std::filesystem::path path;  // absolute; set even when it could not be created
  std::string error;           // empty when the folder exists (or was created)

  bool Ok() const { return error.empty(); }
};

// Where the player's files live (preferences, event logs), in this order:
//   `override` (the `--data-dir DIR` option), else $AIRLIFT_DATA_DIR,
//   else $XDG_DATA_HOME/airlift, else $HOME/.local/share/airlift,
//   else the account's home folder from the password database + /.local/share/airlift.
// Empty variables count as unset; a relative $XDG_DATA_HOME is ignored, as the XDG
// base directory rules say. A relative override or $AIRLIFT_DATA_DIR is taken from the
// working directory. The folder is created, parents included, when missing.
// Reads the environment on every call and keeps nothing.
DataDirectoryResult ResolveDataDirectory(const std::optional<std::filesystem::path>& override = std::nullopt);

// ResolveDataDirectory() for callers that carry on regardless: a failure is logged.
std::filesystem::path DataDirectory();

}  // namespace airlift
