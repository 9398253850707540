/*
 * Takes ownership of a template's prototype tree and asserts that it exists and belongs to no
 * scene.
 */
#include "engine/assets/object_template.h"

#include <cassert>

namespace airlift {

ObjectTemplate::ObjectTemplate(std::string path, std::unique_ptr<SceneObject> prototype)
    : _path(std::move(path)), _prototype(std::move(prototype)) {
  assert(_prototype && "a template needs a prototype");
  assert(!_prototype->GetScene() && "a prototype must stay outside every scene");
}

}  // namespace airlift
