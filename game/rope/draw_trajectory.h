#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"

namespace airlift {
class ObjectTemplate;
class RectTransform;
class SceneObject;
class Transform;
template <class C>
class TypeBuilder;
}  // namespace airlift

// The aim arrow on the UI canvas: a row of growing dashes from the handle's
// screen position along the aim, capped by a head. The parts and the head are
// made once, when the component wakes; aiming only shows, hides, sizes and
// places them.
class DrawTrajectory final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  static constexpr float PartGrowth = 0.125f;  // each part is this much larger than the one before

  int _arrowPartsCount = 0;
  std::shared_ptr<const airlift::ObjectTemplate> _trajectoryArrowPartPrefab;
  std::shared_ptr<const airlift::ObjectTemplate> _trajectoryArrowHeadPrefab;
  airlift::Ref<airlift::SceneObject> _arrow;
  float _offsetBetweenArrowParts = 50.0f;  // canvas units

  void OnInit() override {}
  void OnStart() override {}

  // `position` (screen pixels) is where the arrow starts; its local x axis
  // turns along
  // -`direction`; vectorLength / lengthLimit of the parts light up.
  void DrawArrow(const glm::vec3& position, const glm::vec3& direction, float vectorLength, float lengthLimit);
  void DisableAllParts();
  void InstantiateArrow(int numberOfParts);
  airlift::Transform* InstantiateArrowPart(const airlift::ObjectTemplate& objectTemplate);

  const std::vector<airlift::Ref<airlift::RectTransform>>& Parts() const { return _arrowParts; }
  airlift::RectTransform* Head() const { return arrowHeadRectTransform.Get(); }
  glm::vec2 InitialHeadSize() const { return _initialHeadSize; }
  // Parts lit now.
  int LitParts() const;

  static void Describe(airlift::TypeBuilder<DrawTrajectory>& t);

 protected:
  void Awake() override;

 private:
  glm::vec2 _initialHeadSize{0.0f};
  std::vector<airlift::Ref<airlift::RectTransform>> _arrowParts;
  airlift::Ref<airlift::Transform> _arrowHead;
  float arrowPartWidth = 0.0f;
  float arrowPartHeight = 0.0f;
  airlift::Ref<airlift::RectTransform> arrowHeadRectTransform;
};
