/*
 * Follows a slash-separated path down the object tree, one child name at a time, and on failure
 * names the step and how far it got.
 */
#include "engine/assets/object_path.h"

#include "engine/core/scene_object.h"

namespace airlift {

SceneObject *WalkObjectPath(SceneObject &start, std::string startText,
                            std::string_view steps, std::string &error) {
  SceneObject *object = &start;
  std::string walked = std::move(startText);
  while (!steps.empty()) {
    const size_t next = steps.find('/');
    const std::string step(steps.substr(0, next));
    steps = next == std::string_view::npos ? std::string_view{}
                                           : steps.substr(next + 1);
    // An empty step stays on the object, though the walked text still gains its slash.
    SceneObject *child = step.empty() ? object : object->FindChild(step);
    if (!child) {
      error = "'" + walked + "' has no child '" + step + "'";
      return nullptr;
    }
    object = child;
    walked += "/" + step;
  }
  return object;
}

} // namespace airlift
