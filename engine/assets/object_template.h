#pragma once

#include <memory>
#include <string>

#include "engine/core/scene_object.h"

namespace airlift {

// A checked object template: the tree a template file describes, built once as a hidden
// prototype (never in a scene, so it never gets callbacks) and copied by Instantiate. Its
// references point inside the prototype; instances get them remapped to their own objects.
// Held by fields as std::shared_ptr<const ObjectTemplate>.
class ObjectTemplate {
 public:
  ObjectTemplate(std::string path, std::unique_ptr<SceneObject> prototype);
  ObjectTemplate(const ObjectTemplate&) = delete;
  ObjectTemplate& operator=(const ObjectTemplate&) = delete;

  // Path under the assets folder it was loaded from; empty when built in code.
  const std::string& Path() const { return _path; }
  // The prototype's root; read it, copy it with Instantiate, never put it in a scene.
  const SceneObject& Root() const { return *_prototype; }

 private:
  std::string _path;
  std::unique_ptr<SceneObject> _prototype;
};

}  // namespace airlift
