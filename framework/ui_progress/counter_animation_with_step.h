#pragma once

#include <cstdint>
#include <string>

#include "engine/core/ref.h"

namespace airlift {
class TextLabel;
}

namespace Template::Scripts::Utils::Animation {

// Counts a text label from a start value to an end value, `step` per UpdateStep call, so the
// caller decides the pace (once a frame, once a tick). The label shows the start value from the
// constructor on. A step of 0 or less jumps to the end on the first UpdateStep, so a count
// always finishes. The label may be gone; the count goes on without it.
class CounterAnimationWithStep {
 public:
  CounterAnimationWithStep(std::int32_t start, std::int32_t end, std::int32_t step, airlift::TextLabel* text);

  // One step toward the end, never past it. False once the end is shown.
  bool UpdateStep();

  std::int32_t StartValue() const { return _start; }
  std::int32_t EndValue() const { return _end; }
  std::int32_t Current() const { return _current; }
  bool IsFinished() const { return _current == _end; }

 private:
  void Show();

  std::int32_t _start;
  std::int32_t _end;
  std::int32_t _time;  // the step, in counted units
  std::string _builder;  // reused for every number shown
  airlift::Ref<airlift::TextLabel> _text;
  std::int32_t _current;
};

}  // namespace Template::Scripts::Utils::Animation
