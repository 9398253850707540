#include "engine/input/input.h"

#include <cmath>

namespace airlift {

void Input::BeginFrame() {
  for (State& s : _buttons) s.down = s.up = false;
  for (State& s : _keys) s.down = s.up = false;
  _anyKeyDown = false;
}

void Input::MovePointer(glm::vec2 position) {
  if (std::isfinite(position.x) && std::isfinite(position.y)) _position = position;
}

// A second press of a held button, or a release of one not held, comes from another finger
// or pointer: it is ignored with its position, which is not the primary pointer's.
void Input::PressButton(int button, glm::vec2 position) {
  if (Valid(button) && _buttons[button].held) return;
  MovePointer(position);
  if (!Valid(button)) return;
  _buttons[button].down = true;
  _buttons[button].held = true;
}

void Input::ReleaseButton(int button, glm::vec2 position) {
  if (Valid(button) && !_buttons[button].held) return;
  MovePointer(position);
  if (!Valid(button)) return;
  _buttons[button].up = true;
  _buttons[button].held = false;
}

void Input::PressKey(Key key) {
  State& s = _keys[Index(key)];
  if (key == Key::Unknown || s.held) return;
  s.down = s.held = true;
  _anyKeyDown = true;
}

void Input::ReleaseKey(Key key) {
  State& s = _keys[Index(key)];
  if (key == Key::Unknown || !s.held) return;
  s.up = true;
  s.held = false;
}

void Input::ReleaseAll() {
  for (int b = 0; b < kButtons; ++b) ReleaseButton(b, _position);
  for (size_t k = 1; k < _keys.size(); ++k) ReleaseKey(static_cast<Key>(k));
}

InputPoller::InputPoller(Engine& engine, InputBackend& backend) : _backend(backend) {
  if (!engine.FindService<Input>()) engine.SetService(std::make_unique<Input>());
}

void InputPoller::PollInput(Engine& engine) {
  Input* input = engine.FindService<Input>();
  if (!input) return;
  input->BeginFrame();
  _backend.Poll(*input);
}

}  // namespace airlift
