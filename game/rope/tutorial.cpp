/*
 * Runs the throw hint from game signals: OnStart picks an animator trigger and subscribes the
 * handlers, which then fade the panel in and out. Starting the level fades the panel in and
 * enables the animator. The stroke requested through EnableSimulation runs as a coroutine, and its
 * handle, _drawerCoroutine, marks it as running and lets MoveToNextStep stop it. After
 * MoveToNextStep has run, _finished blocks further strokes.
 */
#include "game/rope/tutorial.h"

#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"
#include "framework/signal/signal_bus.h"
#include "game/rope/draw_trajectory.h"
#include "game/rope/rope_handler.h"

static const airlift::TypeRegistration<Tutorial> registration("Tutorial");

void Tutorial::Describe(airlift::TypeBuilder<Tutorial>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_signalBus", &Tutorial::_signalBus);
  t.In("_drawTrajectory", &Tutorial::_drawTrajectory);
  t.In("_ropeHandler", &Tutorial::_ropeHandler);
  t.Field("_tutorialPanel", &Tutorial::_tutorialPanel);
  t.Field("_trajectoryNormalizedRotation", &Tutorial::_trajectoryNormalizedRotation);
  t.Field("UseSecondTutorial", &Tutorial::UseSecondTutorial);
  t.Field("UseHeliTutorial", &Tutorial::UseHeliTutorial);
  t.Method("EnableSimulation", &Tutorial::EnableSimulation);
}

void Tutorial::OnStart() {
  _camera = airlift::Camera::Main(*GetScene());
  _animator = Owner().GetComponent<airlift::Animator>();
  if (!_signalBus) return;
  _signalBus->Sub<Signals::OnFinishedTutorial>(*this, &Tutorial::MoveToNextStep);
  _signalBus->Sub<Signals::OnPlayLevel>(*this, &Tutorial::EnableTutorial);
  _signalBus->Sub<Signals::OnFinishGame>(*this, &Tutorial::HideAtTheEnd);
  // If both flags are set, UseSecondTutorial wins. The signals for steps 2 and 3 are subscribed
  // only when neither is set, so the one-step variants end with the first fade-out.
  if (UseSecondTutorial) {
    if (_animator) _animator->SetTrigger("ThirdTutorial");
  } else if (UseHeliTutorial) {
    if (_animator) _animator->SetTrigger("Heli");
  } else {
    if (_animator) _animator->SetTrigger("FirstTutorial");
    _signalBus->Sub<Signals::OnFinishedTutorial_2>(*this, &Tutorial::Step2Tutorial);
    _signalBus->Sub<Signals::OnFinishedTutorial_3>(*this, &Tutorial::Step3Tutorial);
  }
}

void Tutorial::FadePanel(float alpha, float seconds, float delay, bool enableAnimatorAfter) {
  if (!_tutorialPanel) {
    // With no panel there is no tween whose completion could enable the animator, so it is enabled
    // at once.
    if (enableAnimatorAfter && _animator) _animator->SetEnabled(true);
    return;
  }
  airlift::Tween tween = airlift::Tweens::Fade(*_tutorialPanel, alpha, seconds).SetDelay(delay);
  if (enableAnimatorAfter) {
    // The callback keeps its own Ref and not this, so it does not depend on the Tutorial still
    // existing when the fade ends.
    airlift::Ref<airlift::Animator> animator = _animator;
    tween.OnComplete([animator] {
      if (animator) animator->SetEnabled(true);
    });
  }
}

void Tutorial::EnableTutorial(Signals::OnPlayLevel) {
  // This variant animates during the fade; the others wait for the 0.4 s fade-in to complete.
  if (UseSecondTutorial && _animator) _animator->SetEnabled(true);
  FadePanel(1.0f, FadeInTime, 0.0f, true);
}

void Tutorial::MoveToNextStep(Signals::OnFinishedTutorial) {
  _finished = true;
  if (_drawTrajectory) _drawTrajectory->DisableAllParts();
  FadePanel(0.0f, FadeTime, 0.0f, false);
  if (_drawerCoroutine) StopRoutine(_drawerCoroutine);
  // A stopped coroutine never reaches its own last line, so the handle is cleared here as well.
  _drawerCoroutine = {};
}

void Tutorial::Step2Tutorial(Signals::OnFinishedTutorial_2) {
  if (UseSecondTutorial) return;
  if (_animator) _animator->SetTrigger("SecondTutorial");
  FadePanel(1.0f, FadeTime, SecondStepDelay, false);
}

void Tutorial::Step3Tutorial(Signals::OnFinishedTutorial_3) { FadePanel(0.0f, FadeTime, 0.0f, false); }

void Tutorial::HideAtTheEnd(Signals::OnFinishGame) {
  // A hand still asking for a throw would show over the win or lose panel.
  if (_tutorialPanel) airlift::Tweens::Kill(*_tutorialPanel);
  // Shares the first step's exit, which also stops a running stroke and refuses new ones. The
  // tweens are killed first so that a delayed fade-in, such as the one from step 2, cannot bring
  // the panel back.
  MoveToNextStep({});
}

void Tutorial::EnableSimulation() {
  // One stroke at a time: the animation may ask again while one plays.
  if (_finished || _drawerCoroutine) return;
  _drawerCoroutine = StartRoutine(SimulateTrajectory());
}

airlift::Routine Tutorial::SimulateTrajectory() {
  float t = 0.0f;
  if (_drawTrajectory) _drawTrajectory->DisableAllParts();
  while (t < StrokeTime) {
    // Where the handle is on screen each frame: the camera may still be easing in from the
    // start panel's framing when the first stroke begins.
    glm::vec3 from(0.0f);
    if (airlift::SceneObject* handle = _ropeHandler ? _ropeHandler->ReturnHandle() : nullptr; handle && _camera) {
      from = _camera->WorldToScreenPoint(handle->GetTransform().Position());
    }
    // The elapsed time doubles as the stroke's progress: it passes StrokeLimit at 1.2 s, leaving
    // about 0.2 s before the loop ends at 1.4 s.
    if (_drawTrajectory) _drawTrajectory->DrawArrow(from, _trajectoryNormalizedRotation, t, StrokeLimit);
    // Adding frame time keeps the duration independent of frame rate: at 0.02 s a frame, the
    // stroke takes about 70 frames.
    t += GetEngine()->GetTime().DeltaTime();
    co_await airlift::NextFrame{};
  }
  if (_drawTrajectory) _drawTrajectory->DisableAllParts();
  // Clearing the handle lets the next EnableSimulation call start another stroke.
  _drawerCoroutine = {};
}
