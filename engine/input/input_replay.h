#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input.h"

namespace airlift {

// Input read from a file, one JSON object per line, each at a frame counted from 1:
//   {"frame": 10, "press": [270, 300]}      pointer button 0 down at a position (pixels, bottom-left)
//   {"frame": 12, "move": [300, 200]}
//   {"frame": 30, "release": [300, 200], "button": 0}
//   {"frame": 40, "keyDown": "R"}  {"frame": 41, "keyUp": "R"}
// Lines may be empty or start with '#'. Frames must not go backwards.
class InputReplay final : public InputBackend {
 public:
  // Reads the file; false with every problem in `errors` ("replay.jsonl:3: ...").
  bool Load(const std::filesystem::path& file, std::vector<std::string>& errors);
  bool Parse(const std::string& text, const std::string& name, std::vector<std::string>& errors);

  // Appends events in the same form, for tools that record what they played; frames must
  // not go backwards. Text() writes every event as the file's lines.
  void AddPress(long frame, glm::vec2 position, int button = 0);
  void AddMove(long frame, glm::vec2 position);
  void AddRelease(long frame, glm::vec2 position, int button = 0);
  std::string Text() const;

  void Poll(Input& input) override;
  bool Finished() const { return _next >= _events.size(); }
  long LastFrame() const { return _events.empty() ? 0 : _events.back().frame; }

 private:
  enum class Kind { Press, Move, Release, KeyDown, KeyUp };
  struct Event {
    long frame;
    Kind kind;
    glm::vec2 position;
    int button;
    Key key;
  };
  std::vector<Event> _events;
  size_t _next = 0;
  long _frame = 0;
};

// "R", "Space", "Return", "Escape", "Left", "F1", "0"...; Key::Unknown when it names no key.
Key KeyFromName(const std::string& name);
// The name KeyFromName reads back; empty for Key::Unknown.
std::string KeyName(Key key);

}  // namespace airlift
