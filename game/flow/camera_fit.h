#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/tween/tween.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"

namespace airlift {
class Camera;
class Transform;
template <class C>
class TypeBuilder;
}  // namespace airlift
namespace Template::Scripts::Signal {
class SignalBus;
}

class View;

// Keeps a level's framing on every phone, as CanvasFit keeps its canvas: the Camera on its
// object is framed for a screen of `referenceAspect` (width over height); on a narrower one (a
// tall phone) it widens its vertical field of view so that the view stays as wide as designed,
// and what was framed at the sides stays on screen. Wider screens keep the authored field.
//
// The authored pose frames the start panel, whose title and buttons cover much of the screen.
// When play begins (OnPlayLevel) the camera eases, without turning, to where the level's figures
// (its bots, its helicopter and the handle) fill the View's play area as large as they can, or
// to the pose of `playCamera` when the level sets one. Without a turn, a point on screen at both
// ends of the ease is on screen all the way (its bounds are linear in the camera's place). A
// resized screen is framed again at once, until the level is decided. Throws are unchanged: a
// drag's force is counted in pixels, whatever the camera shows.
class CameraFit final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  // How a camera sees, and the part of its screen a framing fills.
  struct Lens {
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 40.0f;  // vertical, degrees
    float aspect = 9.0f / 16.0f;
    // The rectangle to fill, in normalised device coordinates (-1..1 across the screen).
    glm::vec2 areaMin{-1.0f};
    glm::vec2 areaMax{1.0f};
    float nearest = 1.0f;  // m the closest point keeps in front of the camera
    // Along an axis with room to spare, where the points sit: 0 against the area's low edge
    // (left, bottom), 1 against its high edge.
    glm::vec2 place{0.5f};
  };

  // Where a camera of `lens` stands so that every point added shows inside the lens's area
  // and the points fill it as far as perspective allows: as close as the tighter axis lets
  // it, and along the other at `place` between the two places where the points would touch
  // either edge (0.5 centres points of one depth). The points' depths count exactly: a point
  // nearer the camera, which grows faster as it comes in, is what limits it.
  class Framing {
   public:
    explicit Framing(const Lens& lens);
    void Add(const glm::vec3& world);
    bool Empty() const { return _count == 0; }
    // The camera's world position; meaningless while Empty.
    glm::vec3 Position() const;

   private:
    glm::quat _toCamera;  // world to the camera's axes
    glm::quat _toWorld;
    glm::vec2 _areaMin, _areaMax;
    glm::vec2 _tangent;  // half the view's width and height at one metre
    float _nearest;
    glm::vec2 _place;
    // Along each axis, in the camera's axes: the largest of p + areaMax * tangent * p.z and the
    // smallest of p + areaMin * tangent * p.z, and the nearest point's depth.
    glm::vec2 _high{-1e30f}, _low{1e30f};
    float _front = -1e30f;
    int _count = 0;
  };

  float referenceAspect = 9.0f / 16.0f;
  // Seconds of the ease to the play framing; its ease has neither a jump nor a jolt.
  float playEaseTime = 0.6f;
  // Where the figures sit in the play area along the axis they do not fill (Lens::place): on
  // a portrait screen a set is wider than tall, and the room goes more above it, to the sky,
  // than below, to the foreground's bare ground.
  glm::vec2 playPlace{0.5f, 0.35f};
  // A level's own play camera: the camera eases to this pose instead of the fitted one.
  airlift::Ref<airlift::Transform> playCamera;
  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;

  // The vertical field of view, in degrees, that shows at `aspect` the width that
  // `fieldOfView` shows at `referenceAspect`.
  static float FieldOfViewFor(float fieldOfView, float referenceAspect, float aspect);

  void OnInit() override {}
  void OnStart() override;
  void Update() override;

  // The position the play framing moves to now (the fitted one, or playCamera's); the
  // camera's own position when there is nothing to frame.
  glm::vec3 PlayPosition() const;
  // Whether the camera is easing to its play framing now.
  bool IsEasing() const { return _ease.IsActive(); }
  // Whether it has arrived there.
  bool IsFramedForPlay() const { return _framedForPlay; }

  static void Describe(airlift::TypeBuilder<CameraFit>& t);

 protected:
  void Awake() override;

 private:
  void Fit();
  void OnPlayLevel(Template::Scripts::Signal::Structs::OnPlayLevel signal);
  // The part of the screen play shows the level through, in pixels from the bottom-left.
  void PlayArea(glm::vec2& min, glm::vec2& max) const;
  // Sets the camera `eased` of the way (0..1) from the start pose to `_to`.
  void Place(float eased);

  float _authoredFieldOfView = 0.0f;
  airlift::Ref<View> _view;  // whose play area the framing fills
  airlift::Tween _ease;
  glm::vec3 _from{0.0f}, _to{0.0f};
  glm::quat _fromRotation{1.0f, 0.0f, 0.0f, 0.0f}, _toRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec2 _areaMin{0.0f}, _areaMax{0.0f};  // the play area the framing was made for, pixels
  bool _framedForPlay = false;
};
