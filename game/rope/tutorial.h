#pragma once

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"

namespace airlift {
class Animator;
class Camera;
class CanvasGroup;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Signal {
class SignalBus;
}

class DrawTrajectory;
class RopeHandler;

// The animated hint panel that teaches the drag-and-release throw, and, when
// its animation asks (EnableSimulation), a demonstration stroke of the aim
// arrow from the handle. Advances on the player's first press, first release
// and second press. Variants: the first-throw tutorial (two steps),
// UseSecondTutorial and UseHeliTutorial (one step each).
class Tutorial final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  using Signals = Template::Scripts::Signal::Structs;

  static constexpr float FadeInTime = 0.4f;       // s, when the level starts
  static constexpr float FadeTime = 1.0f;         // s, between steps
  static constexpr float SecondStepDelay = 0.5f;  // s
  static constexpr float StrokeTime = 1.4f;       // s of frames the demonstration lasts
  static constexpr float StrokeLimit = 1.2f;      // the stroke's "length limit": all parts lit past it

  void OnInit() override {}
  void OnStart() override;
  // Called by the hint's animation.
  void EnableSimulation();
  bool Finished() const { return _finished; }
  bool Simulating() const { return static_cast<bool>(_drawerCoroutine); }

  static void Describe(airlift::TypeBuilder<Tutorial>& t);

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<DrawTrajectory> _drawTrajectory;
  airlift::Ref<RopeHandler> _ropeHandler;
  airlift::Ref<airlift::CanvasGroup> _tutorialPanel;
  glm::vec3 _trajectoryNormalizedRotation{1.0f, 1.0f, 0.0f};
  bool UseSecondTutorial = false;
  bool UseHeliTutorial = false;

 private:
  void EnableTutorial(Signals::OnPlayLevel signal);
  void MoveToNextStep(Signals::OnFinishedTutorial signal);
  void Step2Tutorial(Signals::OnFinishedTutorial_2 signal);
  void Step3Tutorial(Signals::OnFinishedTutorial_3 signal);
  // The level is decided: the hint leaves, whatever step it showed.
  void HideAtTheEnd(Signals::OnFinishGame signal);
  void FadePanel(float alpha, float seconds, float delay, bool enableAnimatorAfter);
  airlift::Routine SimulateTrajectory();

  bool _finished = false;
  airlift::RoutineHandle _drawerCoroutine;
  airlift::Ref<airlift::Animator> _animator;
  airlift::Ref<airlift::Camera> _camera;
};
