#pragma once

#include <filesystem>
#include <iosfwd>

#include "app/app_options.h"

namespace airlift {

// `airlift --edit SCENE [--call OBJECT_PATH:Component.Method]... [--save]`.
//
// Builds the scene file (a path under the assets folder, or a file inside it, as --scene takes
// it) headless into a scene that never runs: no Awake, no frames. Editor actions are data
// edits, like a level designer's, so they see the component's fields and the references the
// file resolved, not what waking or injection would add; and nothing a frame does (physics,
// routines) can creep into the file. Each call then runs in order, and the values that differ
// from the file are listed as "JSON path: old -> new". With `save` they are written in place
// (see SceneWriter), the new text is loaded back and compared with the edited scene, and only
// then does it replace the file, atomically. Without calls it reports "no change".
//
// Returns the exit status: 0 when done (changed or not), 1 on any error (named on `err`;
// nothing is written then). `assetsRoot` empty: DefaultAssetsRoot().
int RunSceneEdit(const AppOptions& options, std::ostream& out, std::ostream& err,
                 const std::filesystem::path& assetsRoot = {});

}  // namespace airlift
