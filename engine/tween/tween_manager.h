#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"

namespace airlift {

// What a tween drives.
enum class TweenProperty : uint8_t {
  Position,       // Transform, world
  LocalPosition,  // Transform
  Rotation,       // Transform, world, shortest way
  LocalRotation,  // Transform, shortest way
  LocalScale,     // Transform
  Color,          // a Tintable component
  Alpha,          // a Fadable component
  ColorAlpha,     // the alpha channel of a Tintable component
  Value,          // any float through a setter
};

// The running tweens of one scene, advanced at step 6 of the frame by TweenSystem. Tweens
// advance in the order they were started, so the latest of two tweens on one value wins.
// Records live in reused slots that never move; advancing allocates nothing.
class TweenManager final : public SceneService, public Object {
 public:
  explicit TweenManager(Scene& scene);
  ~TweenManager() override;

  // Start values: `to` holds the end value in its first components (a vec3, a colour as
  // r, g, b, a, an alpha or value in x); rotations use toRotation.
  struct TweenSetup {
    TweenProperty property = TweenProperty::Value;
    // The transform or component driven; for value tweens, an optional link.
    Object* target = nullptr;
    float duration = 0.0f;
    glm::vec4 from{0.0f};  // value tweens only; others start from the current value
    glm::vec4 to{0.0f};
    glm::quat toRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::function<void(float)> setter;
  };
  Tween Start(TweenSetup setup);

  // Seconds of this frame: scaled for ordinary tweens, unscaled for real-time ones.
  void Advance(float scaledDelta, float unscaledDelta);

  // Kills every tween driving or linked to `target`; returns how many.
  int Kill(const Object& target, bool complete = false);
  void KillAll(bool complete = false);
  int ActiveCount() const;

 private:
  friend class Tween;

  struct Record {
    uint32_t generation = 0;
    bool alive = false;
    bool started = false;
    bool realtime = false;
    bool linked = false;  // has a target whose destruction ends the tween
    TweenProperty property = TweenProperty::Value;
    Ease ease = Ease::OutQuad;
    float duration = 0.0f;
    float delay = 0.0f;
    double elapsed = 0.0;  // seconds since the tween was started, delay included
    Ref<Object> target;
    glm::vec4 from{0.0f};
    glm::vec4 to{0.0f};
    glm::quat fromRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat toRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::function<void(float)> setter;
    std::function<void()> onComplete;
  };
  enum class StepResult { Running, Completed, Ended };

  Record* Find(uint32_t index, uint32_t generation);
  const Record* Find(uint32_t index, uint32_t generation) const;
  void KillRecord(uint32_t index, bool complete);
  StepResult Step(Record& record, float delta);
  bool TargetGone(const Record& record) const;
  void CaptureStart(Record& record);
  void Apply(Record& record, float eased);
  void RunCompletion(uint32_t index);
  void ReleaseEnded();

  // A deque: records never move, so a setter or callback may start tweens while its own
  // record runs.
  std::deque<Record> _records;
  std::vector<uint32_t> _active;  // slot indices in start order
  std::vector<uint32_t> _free;
  // Slots made with the scene: more tweens than a level runs at once, so that starting one in
  // play allocates nothing.
  static constexpr uint32_t kReservedTweens = 64;
};

}  // namespace airlift
