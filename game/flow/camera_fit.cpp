#include "game/flow/camera_fit.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "engine/ui/rect_transform.h"
#include "framework/signal/signal_bus.h"
#include "game/flow/figure_points.h"
#include "game/flow/game_controller.h"
#include "game/flow/view.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<CameraFit> registration("CameraFit");

void CameraFit::Describe(airlift::TypeBuilder<CameraFit>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_signalBus", &CameraFit::_signalBus);
  t.Field("referenceAspect", &CameraFit::referenceAspect);
  t.Field("playEaseTime", &CameraFit::playEaseTime);
  t.Field("playPlace", &CameraFit::playPlace);
  t.Field("playCamera", &CameraFit::playCamera);
}

float CameraFit::FieldOfViewFor(float fieldOfView, float referenceAspect, float aspect) {
  if (!(aspect > 0.0f) || !(referenceAspect > 0.0f) || aspect >= referenceAspect) return fieldOfView;
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f) * referenceAspect / aspect;
  return glm::degrees(2.0f * std::atan(halfHeight));
}

// --- Framing ------------------------------------------------------------------------------
//
// In the camera's axes a point q shows at normalised x = (q.x - c.x) / (t.x (c.z - q.z)) for a
// camera at c looking along -z, with t the tangents of the half angles. It stays inside
// [lo, hi] when c.x >= q.x + hi t.x q.z - hi t.x c.z and c.x <= q.x + lo t.x q.z - lo t.x c.z:
// bounds linear in c. Both hold for every point once c.z reaches (H - L) / (t.x (hi - lo)),
// with H the largest of the first sums and L the smallest of the second, so four running
// extremes decide the framing whatever the number of points.

CameraFit::Framing::Framing(const Lens& lens)
    : _toCamera(glm::conjugate(glm::normalize(lens.rotation))),
      _toWorld(glm::normalize(lens.rotation)),
      _areaMin(lens.areaMin),
      _areaMax(lens.areaMax),
      _nearest(lens.nearest),
      _place(glm::clamp(lens.place, 0.0f, 1.0f)) {
  const float tanHalfHeight = std::tan(glm::radians(lens.fieldOfView) * 0.5f);
  _tangent = glm::vec2(tanHalfHeight * lens.aspect, tanHalfHeight);
}

void CameraFit::Framing::Add(const glm::vec3& world) {
  // A figure blown up to infinity (or NaN) is not a place to take the camera.
  if (!std::isfinite(world.x) || !std::isfinite(world.y) || !std::isfinite(world.z)) return;
  const glm::vec3 q = _toCamera * world;
  const glm::vec2 p(q);
  _high = glm::max(_high, p + _areaMax * _tangent * q.z);
  _low = glm::min(_low, p + _areaMin * _tangent * q.z);
  _front = std::max(_front, q.z);
  ++_count;
}

glm::vec3 CameraFit::Framing::Position() const {
  const glm::vec2 span = _tangent * (_areaMax - _areaMin);
  float z = _front + _nearest;
  for (int axis = 0; axis < 2; ++axis) {
    if (span[axis] > 0.0f) z = std::max(z, (_high[axis] - _low[axis]) / span[axis]);
  }
  // At the least each axis allows at that distance the points touch the area's high edge, at
  // the most its low edge.
  const glm::vec2 least = _high - _areaMax * _tangent * z;
  const glm::vec2 most = _low - _areaMin * _tangent * z;
  return _toWorld * glm::vec3(glm::mix(most, least, _place), z);
}

// --- Behaviour ----------------------------------------------------------------------------

void CameraFit::Awake() {
  if (const auto* camera = Owner().GetComponent<airlift::Camera>()) _authoredFieldOfView = camera->fieldOfView;
  Fit();
}

void CameraFit::OnStart() {
  _view = airlift::Ref<View>(GetScene()->FindObjectOfType<View>());
  if (_signalBus) _signalBus->Sub<Structs::OnPlayLevel>(*this, &CameraFit::OnPlayLevel);
}

void CameraFit::Fit() {
  auto* camera = Owner().GetComponent<airlift::Camera>();
  const airlift::Engine* engine = GetEngine();
  const airlift::Screen* screen = engine ? engine->FindService<airlift::Screen>() : nullptr;
  if (!camera || !screen || screen->size.y <= 0) return;
  camera->fieldOfView = FieldOfViewFor(_authoredFieldOfView, referenceAspect,
                                       static_cast<float>(screen->size.x) / static_cast<float>(screen->size.y));
}

void CameraFit::PlayArea(glm::vec2& min, glm::vec2& max) const {
  const auto* camera = Owner().GetComponent<airlift::Camera>();
  min = glm::vec2(0.0f);
  max = camera ? camera->PixelSize() : glm::vec2(airlift::Screen().size);
  if (!_view || !_view->playArea) return;
  const airlift::UiRect area = _view->playArea->ScreenRect();
  if (!(area.Width() > 0.0f) || !(area.Height() > 0.0f)) return;
  min = glm::max(min, area.min);
  max = glm::min(max, area.max);
}

glm::vec3 CameraFit::PlayPosition() const {
  const airlift::Transform& transform = GetTransform();
  if (playCamera) return playCamera->Position();
  const auto* camera = Owner().GetComponent<airlift::Camera>();
  const GameController* controller = GetScene()->FindObjectOfType<GameController>();
  if (!camera || camera->orthographic || !controller) return transform.Position();

  Lens lens;
  lens.rotation = _framedForPlay || IsEasing() ? _toRotation : transform.Rotation();
  lens.fieldOfView = camera->fieldOfView;
  lens.aspect = camera->Aspect();
  glm::vec2 min, max;
  PlayArea(min, max);
  const glm::vec2 pixels = camera->PixelSize();
  lens.areaMin = min / pixels * 2.0f - 1.0f;
  lens.areaMax = max / pixels * 2.0f - 1.0f;
  lens.nearest = camera->nearClipPlane + 1.0f;
  lens.place = playPlace;
  Framing framing(lens);
  auto add = [&framing](const airlift::Component* figure) {
    if (figure) FigurePoints::ForEach(figure->Owner(), [&framing](const glm::vec3& p) { framing.Add(p); });
  };
  for (const airlift::Ref<airlift::Component>& bot : controller->ReturnBots()) add(bot.Get());
  add(controller->ReturnHeli<airlift::Component>());
  for (const airlift::Ref<airlift::Component>& handle : airlift::FindComponentsByTypeName(*GetScene(), "Handle")) {
    add(handle.Get());
  }
  return framing.Empty() ? transform.Position() : framing.Position();
}

void CameraFit::OnPlayLevel(Structs::OnPlayLevel) {
  if (_framedForPlay || IsEasing()) return;
  const airlift::Transform& transform = GetTransform();
  _from = transform.Position();
  _fromRotation = transform.Rotation();
  _toRotation = playCamera ? playCamera->Rotation() : _fromRotation;
  _to = PlayPosition();
  PlayArea(_areaMin, _areaMax);
  if (!(playEaseTime > 0.0f)) {
    Place(1.0f);
    _framedForPlay = true;
    return;
  }
  airlift::Ref<CameraFit> self(this);
  _ease = airlift::Tweens::Value(*GetScene(), 0.0f, 1.0f, playEaseTime,
                                 [self](float eased) {
                                   if (self) self->Place(eased);
                                 })
              .SetEase(airlift::Ease::InOutSmooth)
              .SetLink(Owner())
              .OnComplete([self] {
                if (self) self->_framedForPlay = true;
              });
}

void CameraFit::Place(float eased) {
  airlift::Transform& transform = GetTransform();
  transform.SetPosition(glm::mix(_from, _to, eased));
  if (playCamera) transform.SetRotation(glm::slerp(_fromRotation, _toRotation, eased));
}

void CameraFit::Update() {
  Fit();
  if (!_framedForPlay && !IsEasing()) return;
  // A resized window (a phone turned) frames the level again for its new shape, once its
  // play area has been laid out for it; the level's end leaves the camera to its finale.
  glm::vec2 min, max;
  PlayArea(min, max);
  if (min == _areaMin && max == _areaMax) return;
  const GameController* controller = GetScene()->FindObjectOfType<GameController>();
  if (controller && controller->IsDecided()) return;
  _areaMin = min;
  _areaMax = max;
  _to = PlayPosition();
  if (_framedForPlay) Place(1.0f);
}
