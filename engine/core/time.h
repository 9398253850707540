#pragma once

#include <cstdint>

namespace airlift {

// Frame and physics clocks of one engine. Seconds throughout.
class Time {
 public:
  // Scaled seconds of this frame; inside FixedUpdate and the physics step, the fixed step.
  float DeltaTime() const { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
  float UnscaledDeltaTime() const { return _unscaledDeltaTime; }
  float FixedDeltaTime() const { return _fixedDeltaTime; }
  void SetFixedDeltaTime(float seconds) { _fixedDeltaTime = seconds > 0.0f ? seconds : _fixedDeltaTime; }
  float MaximumDeltaTime() const { return _maximumDeltaTime; }
  void SetMaximumDeltaTime(float seconds) { _maximumDeltaTime = seconds; }
  float TimeScale() const { return _timeScale; }
  void SetTimeScale(float scale) { _timeScale = scale < 0.0f ? 0.0f : scale; }
  // Scaled time at the start of this frame (inside a fixed step: of that step).
  double CurrentTime() const { return _inFixedStep ? _fixedTime : _time; }
  double UnscaledTime() const { return _unscaledTime; }
  double FixedTime() const { return _fixedTime; }
  int64_t FrameCount() const { return _frameCount; }
  int64_t FixedStepCount() const { return _fixedStepCount; }
  bool InFixedStep() const { return _inFixedStep; }
  // Frames per second the platform loop aims at; -1 means the platform's default.
  int TargetFrameRate() const { return _targetFrameRate; }
  void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }

 private:
  friend class Engine;
  float _deltaTime = 0.0f;
  float _unscaledDeltaTime = 0.0f;
  float _fixedDeltaTime = 1.0f / 60.0f;
  float _maximumDeltaTime = 1.0f / 3.0f;
  float _timeScale = 1.0f;
  double _time = 0.0;
  double _unscaledTime = 0.0;
  double _fixedTime = 0.0;
  double _accumulator = 0.0;
  int64_t _frameCount = 0;
  int64_t _fixedStepCount = 0;
  bool _inFixedStep = false;
  int _targetFrameRate = -1;
};

}  // namespace airlift
