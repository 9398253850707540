/*
 * Builds the aim arrow once, in Awake, as a row of hidden parts plus a head, and afterwards only
 * shows, hides and resizes them. DrawArrow places and turns the shared parent, converts the pull's
 * length into a number of lit parts and sets the head after the last of them; DisableAllParts
 * hides everything again. The sizes measured in Awake are the base for all later scaling, so
 * growth never accumulates from one draw to the next.
 */
#include "game/rope/draw_trajectory.h"

#include <cmath>

#include "engine/assets/instantiate.h"
#include "engine/assets/object_template.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "engine/ui/rect_transform.h"

static const airlift::TypeRegistration<DrawTrajectory> registration("DrawTrajectory");

void DrawTrajectory::Describe(airlift::TypeBuilder<DrawTrajectory>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_arrowPartsCount", &DrawTrajectory::_arrowPartsCount);
  t.Field("_trajectoryArrowPartPrefab", &DrawTrajectory::_trajectoryArrowPartPrefab);
  t.Field("_trajectoryArrowHeadPrefab", &DrawTrajectory::_trajectoryArrowHeadPrefab);
  t.Field("_arrow", &DrawTrajectory::_arrow);
  t.Field("_offsetBetweenArrowParts", &DrawTrajectory::_offsetBetweenArrowParts);
}

void DrawTrajectory::Awake() {
  // On failure the part list stays empty, and DrawArrow takes that as its signal to do nothing.
  if (!_trajectoryArrowPartPrefab || !_trajectoryArrowHeadPrefab || _arrowPartsCount < 0) {
    airlift::Log::Error(Owner().PathName() +
                        ": DrawTrajectory: needs part and head templates and a part count "
                        "of 0 or more; the aim arrow is not drawn");
    return;
  }
  InstantiateArrow(_arrowPartsCount);
  if (!_arrowParts.empty() && _arrowParts.front()) {
    const glm::vec2 size = _arrowParts.front()->Size();
    arrowPartWidth = size.x;
    arrowPartHeight = size.y;
  }
}

void DrawTrajectory::InstantiateArrow(int numberOfParts) {
  for (int i = 0; i < numberOfParts; ++i) {
    airlift::Transform* part = InstantiateArrowPart(*_trajectoryArrowPartPrefab);
    // A part without a RectTransform still gets a null entry, so an index in the list keeps
    // matching its place in the row; the loops skip such entries.
    _arrowParts.emplace_back(part ? part->Owner().GetComponent<airlift::RectTransform>() : nullptr);
  }
  airlift::Transform* head = InstantiateArrowPart(*_trajectoryArrowHeadPrefab);
  _arrowHead = head;
  arrowHeadRectTransform = head ? head->Owner().GetComponent<airlift::RectTransform>() : nullptr;
  if (arrowHeadRectTransform) _initialHeadSize = arrowHeadRectTransform->Size();
}

airlift::Transform* DrawTrajectory::InstantiateArrowPart(const airlift::ObjectTemplate& objectTemplate) {
  airlift::SceneObject& part =
      airlift::Instantiate(objectTemplate, *GetScene(), glm::vec3(0.0f), glm::quat(1, 0, 0, 0), _arrow.Get());
  part.GetTransform().SetLocalScale(glm::vec3(1.0f));
  // Parts start hidden, and DrawArrow lays a part out only when it goes from hidden to shown.
  part.SetActive(false);
  return &part.GetTransform();
}

int DrawTrajectory::LitParts() const {
  int lit = 0;
  for (const auto& part : _arrowParts) lit += part && part->Owner().ActiveSelf() ? 1 : 0;
  return lit;
}

void DrawTrajectory::DrawArrow(const glm::vec3& position, const glm::vec3& direction, float vectorLength,
                               float lengthLimit) {
  if (_arrowParts.empty() || !_arrow) return;
  if (auto* arrowRect = _arrow->GetComponent<airlift::RectTransform>()) {
    arrowRect->SetPosition(glm::vec2(position));
  }
  // A zero direction has no angle, so the arrow keeps the one it had.
  if (direction.x != 0.0f || direction.y != 0.0f) {
    // Both components are negated, so the arrow points against `direction`: (0, -1) gives 90
    // degrees, which is up.
    const float degrees = glm::degrees(std::atan2(-direction.y, -direction.x));
    _arrow->GetTransform().SetLocalEulerAngles(glm::vec3(0.0f, 0.0f, degrees));
  }
  // A limit of zero or less, or a length that is not a number, lights nothing.
  const float ratio =
      lengthLimit > 0.0f && std::isfinite(vectorLength) ? std::max(0.0f, vectorLength / lengthLimit) : 0.0f;
  // Ten parts with a length of 75 and a limit of 100 give 7.5, cut to 7. Past the limit the number
  // exceeds the parts there are: a length of 150 gives 15. The cap keeps a huge ratio within what
  // an int can hold, as converting a larger float would be undefined.
  const int n = static_cast<int>(std::min(ratio * static_cast<float>(_arrowPartsCount), 1e6f));
  const int count = static_cast<int>(_arrowParts.size());
  for (int i = 0; i < count; ++i) {
    airlift::RectTransform* part = _arrowParts[static_cast<size_t>(i)].Get();
    if (!part) continue;
    if (i >= n) {
      part->Owner().SetActive(false);
    } else if (!part->Owner().ActiveSelf()) {
      // Size and place depend only on the index and fixed settings, so a part that is already lit
      // needs no update. Each part is larger or smaller than its neighbour by a constant share of
      // the base size.
      const float s = 1.0f + static_cast<float>(i) * PartGrowth;
      part->SetSize(glm::vec2(arrowPartWidth * s, arrowPartHeight * s));
      const float w = part->Size().x;
      // Part 0 sits at half its width, so one 20 wide is placed at x = 10; later ones are shifted
      // by their own width plus the offset per index.
      part->SetLocalPosition(glm::vec2(w * 0.5f + (w + _offsetBetweenArrowParts) * static_cast<float>(i), 0.0f));
      part->Owner().SetActive(true);
    }
  }
  if (!arrowHeadRectTransform) return;
  // The head scales with the unclamped number: 7 of 10 gives 1.7 times its first size, and 15 of
  // 10 gives 2.5, so it keeps growing after every part is lit. The count cannot be zero here,
  // because the part list would then be empty and the method would have returned.
  const float k = static_cast<float>(n) / static_cast<float>(_arrowPartsCount) + 1.0f;
  arrowHeadRectTransform->SetSize(_initialHeadSize * k);
  if (n >= 1) {
    // The smaller of the two numbers picks the last lit part: with n = 15 and 10 parts, index 9.
    const airlift::RectTransform* p = _arrowParts[static_cast<size_t>(std::min(n, count) - 1)].Get();
    if (p) {
      // A last part at x = 100 and 20 wide, with a head 30 wide, puts the head at 100 + 20 + 15 =
      // 135. The head must be resized first, since its new width enters the sum.
      const float x = p->GetTransform().LocalPosition().x + p->Size().x + arrowHeadRectTransform->Size().x * 0.5f;
      arrowHeadRectTransform->SetLocalPosition(glm::vec2(x, 0.0f));
    }
    if (!arrowHeadRectTransform->Owner().ActiveSelf()) arrowHeadRectTransform->Owner().SetActive(true);
  }
}

void DrawTrajectory::DisableAllParts() {
  for (const auto& part : _arrowParts) {
    if (part) part->Owner().SetActive(false);
  }
  if (arrowHeadRectTransform) arrowHeadRectTransform->Owner().SetActive(false);
}
