#pragma once

#include <string>
#include <string_view>

namespace airlift {

class SceneObject;

// Walks `steps` ("Hips/Hand", each step a child's name; an empty step stays
// put) down from `start`, whose own reference text is `startText`. Returns the
// object reached, or null with `error` naming the step that is missing
// ("'bot1/Hips' has no child 'Hand'"), so that every reference and editor path
// reports a broken path the same way.
SceneObject *WalkObjectPath(SceneObject &start, std::string startText,
                            std::string_view steps, std::string &error);

} // namespace airlift
