/*
 * Fills two lists of shared meshes from the children of `models`, sorted by words in their names,
 * then puts one drawn mesh from each list on the matching renderer. `GenerateRandomCloth` does the
 * whole pass and relies on `Draw` for the index, where -1 stands for an empty list. The lists stay
 * filled afterwards, so `Pants` and `Shirts` show what the last run found.
 */
#include "game/characters/cloth_generator.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "engine/render/body_mesh.h"
#include "engine/render/skinned_mesh_renderer.h"

static const airlift::TypeRegistration<ClothGenerator> registration("ClothGenerator");

void ClothGenerator::Describe(airlift::TypeBuilder<ClothGenerator>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_pantsRenderer", &ClothGenerator::_pantsRenderer);
  t.Field("_shirtRenderer", &ClothGenerator::_shirtRenderer);
  t.Field("models", &ClothGenerator::models);
  t.Field("_pants", &ClothGenerator::_pants);
  t.Field("_shirts", &ClothGenerator::_shirts);
  t.Method("GenerateRandomCloth", &ClothGenerator::GenerateRandomCloth);
}

int ClothGenerator::Draw(size_t count) const {
  if (count == 0) return -1;
  const int upper = static_cast<int>(count) - 1;
  // A single mesh gives upper 0, so index 0 is returned without using a generator.
  if (upper <= 0) return 0;
  airlift::Engine* engine = GetEngine();
  if (engine) return engine->GetRandom().Range(0, upper);
  // With no engine there is no shared generator to use, so each call seeds its own from the time.
  airlift::Random random(airlift::Random::TimeSeed());
  return random.Range(0, upper);
}

void ClothGenerator::GenerateRandomCloth() {
  // Emptied first, so a second run doesn't list the same meshes twice.
  _pants.clear();
  _shirts.clear();
  for (const auto& model : models) {
    if (!model) continue;
    for (const auto& child : model->Children()) {
      std::string name = child->name;
      // Makes the marker test ignore case: "Pants_01" becomes "PANTS_01" and matches. The
      // parameter is unsigned char because toupper is undefined for negative char values.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
      const auto* skinned = child->GetComponent<airlift::SkinnedMeshRenderer>();
      if (!skinned) continue;
      // The two tests are independent: a name holding both markers puts its mesh in both lists.
      if (name.find(PantsMarker) != std::string::npos) _pants.push_back(skinned->sharedMesh);
      if (name.find(ShirtMarker) != std::string::npos) _shirts.push_back(skinned->sharedMesh);
    }
  }
  // An empty list leaves that renderer as it was: undressing a bot is never what a designer
  // asked for.
  if (const int i = Draw(_pants.size()); i >= 0 && _pantsRenderer) _pantsRenderer->sharedMesh = _pants[i];
  if (const int i = Draw(_shirts.size()); i >= 0 && _shirtRenderer) _shirtRenderer->sharedMesh = _shirts[i];
  if (_pants.empty() || _shirts.empty()) {
    airlift::Log::Warning("ClothGenerator '" + Owner().PathName() + "': no " +
                          (_pants.empty() ? std::string("pants") : std::string("shirt")) +
                          " part among the models; that renderer keeps its mesh");
  }
}
