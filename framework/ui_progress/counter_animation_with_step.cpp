/*
 * Moves the count toward its end value and writes each new number to the label.
 */
#include "framework/ui_progress/counter_animation_with_step.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "engine/ui/text_label.h"

namespace Template::Scripts::Utils::Animation {

CounterAnimationWithStep::CounterAnimationWithStep(std::int32_t start, std::int32_t end, std::int32_t step,
                                                   airlift::TextLabel* text)
    : _start(start), _end(end), _time(step), _text(text), _current(start) {
  Show();
}

bool CounterAnimationWithStep::UpdateStep() {
  if (IsFinished()) return false;
  // In 64 bits: a step near the int32 limits must not overflow on its way past the end.
  const std::int64_t remaining = static_cast<std::int64_t>(_end) - _current;
  // The size of the move, without sign. From 10 to 3 with step 5, remaining is -7 and the move is
  // max(-7, -5) = -5; the next is max(-2, -5) = -2, which lands on 3.
  const std::int64_t step = _time <= 0 ? (remaining < 0 ? -remaining : remaining) : _time;
  const std::int64_t moved = remaining > 0 ? std::min(remaining, step) : std::max(remaining, -step);
  _current = static_cast<std::int32_t>(_current + moved);
  Show();
  return !IsFinished();
}

void CounterAnimationWithStep::Show() {
  airlift::TextLabel* label = _text.Get();
  if (!label) return;
  // The longest value, -2147483648, takes 11 characters, so 16 suffice. to_chars writes no
  // terminating zero; result.ptr marks the end.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof(digits), _current);
  _builder.assign(digits, result.ptr);
  label->text = _builder;
}

}  // namespace Template::Scripts::Utils::Animation
