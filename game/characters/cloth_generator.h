#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace airlift {
class BodyMesh;
class SceneObject;
class SkinnedMeshRenderer;
template <class C>
class TypeBuilder;
}  // namespace airlift

// Dresses a bot while the level is authored: gathers the pants and shirt meshes of the
// clothing models by the names of their parts and puts a random one of each on the bot's
// renderers. An editor action only; nothing is chosen during play.
class ClothGenerator final : public airlift::Behaviour {
 public:
  static constexpr const char* PantsMarker = "PANTS";
  static constexpr const char* ShirtMarker = "SHIRT";

  // Editor action.
  void GenerateRandomCloth();

  const std::vector<std::shared_ptr<airlift::BodyMesh>>& Pants() const { return _pants; }
  const std::vector<std::shared_ptr<airlift::BodyMesh>>& Shirts() const { return _shirts; }

  static void Describe(airlift::TypeBuilder<ClothGenerator>& t);

 private:
  // Draws from 0 to count - 2 (the last mesh only when it is the only one); -1 for none.
  int Draw(size_t count) const;

  airlift::Ref<airlift::SkinnedMeshRenderer> _pantsRenderer;
  airlift::Ref<airlift::SkinnedMeshRenderer> _shirtRenderer;
  std::vector<airlift::Ref<airlift::SceneObject>> models;
  std::vector<std::shared_ptr<airlift::BodyMesh>> _pants;
  std::vector<std::shared_ptr<airlift::BodyMesh>> _shirts;
};
