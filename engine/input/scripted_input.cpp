/*
 * Batches queued input by frame and plays one batch back for each Poll. The queueing methods
 * append to whatever batch Current() returns, and Poll takes the front batch and forwards its
 * events in the order they were queued. NextFrame only raises a flag, so the new batch is created
 * by the next event and repeated calls add no empty frames.
 */
#include "engine/input/scripted_input.h"

namespace airlift {

std::vector<ScriptedInput::Event>& ScriptedInput::Current() {
  if (_sealed || _frames.empty()) {
    _frames.emplace_back();
    _sealed = false;
  }
  return _frames.back();
}

void ScriptedInput::Press(glm::vec2 position, int button) { Current().push_back({Kind::Press, position, button, Key::Unknown}); }
void ScriptedInput::MoveTo(glm::vec2 position) { Current().push_back({Kind::Move, position, 0, Key::Unknown}); }
void ScriptedInput::Release(glm::vec2 position, int button) {
  Current().push_back({Kind::Release, position, button, Key::Unknown});
}
void ScriptedInput::Release(int button) { Current().push_back({Kind::ReleaseHere, {}, button, Key::Unknown}); }
void ScriptedInput::KeyDown(Key key) { Current().push_back({Kind::KeyDown, {}, 0, key}); }
void ScriptedInput::KeyUp(Key key) { Current().push_back({Kind::KeyUp, {}, 0, key}); }
void ScriptedInput::NextFrame() { _sealed = true; }

void ScriptedInput::Poll(Input& input) {
  if (_frames.empty()) return;
  std::vector<Event> events = std::move(_frames.front());
  _frames.pop_front();
  if (_frames.empty()) _sealed = true;
  for (const Event& e : events) {
    switch (e.kind) {
      case Kind::Press: input.PressButton(e.button, e.position); break;
      case Kind::Move: input.MovePointer(e.position); break;
      case Kind::Release: input.ReleaseButton(e.button, e.position); break;
      // The pointer position is read at delivery, not when the release was queued, so it reflects
      // input applied up to then.
      case Kind::ReleaseHere: input.ReleaseButton(e.button, input.MousePosition()); break;
      case Kind::KeyDown: input.PressKey(e.key); break;
      case Kind::KeyUp: input.ReleaseKey(e.key); break;
    }
  }
}

}  // namespace airlift
