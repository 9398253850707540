#pragma once

#include <deque>
#include <vector>

#include "engine/input/input.h"

namespace airlift {

// Input for tests and replays: events queued now are delivered at the next frame's poll, each
// batch in one frame.
class ScriptedInput final : public InputBackend {
 public:
  void Press(glm::vec2 position, int button = 0);
  void MoveTo(glm::vec2 position);
  void Release(glm::vec2 position, int button = 0);
  void Release(int button = 0);
  void KeyDown(Key key);
  void KeyUp(Key key);
  // Further events go into the frame after the ones queued so far.
  void NextFrame();

  void Poll(Input& input) override;
  bool Idle() const { return _frames.empty(); }

 private:
  enum class Kind { Press, Move, Release, ReleaseHere, KeyDown, KeyUp };
  struct Event {
    Kind kind;
    glm::vec2 position;
    int button;
    Key key;
  };
  std::vector<Event>& Current();
  std::deque<std::vector<Event>> _frames;
  bool _sealed = true;
};

}  // namespace airlift
