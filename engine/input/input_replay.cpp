/*
 * Feeds Input with scripted events in place of a device. Events come from text with one JSON
 * object per line, through Load and Parse, or from the Add calls; each Poll counts one frame on
 * and delivers what is due. _events has to be in frame order, because Poll reads it front to back
 * with _next. Text writes the events out in the line format that Parse reads.
 */
#include "engine/input/input_replay.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace airlift {

namespace {

// Keys whose names are words; letters, digits and F1..F12 are spelled out by rule.
constexpr std::pair<const char*, Key> kNamedKeys[] = {
    {"Space", Key::Space},       {"Return", Key::Return},         {"Escape", Key::Escape},
    {"Backspace", Key::Backspace}, {"Tab", Key::Tab},             {"Left", Key::Left},
    {"Right", Key::Right},       {"Up", Key::Up},                 {"Down", Key::Down},
    {"LeftShift", Key::LeftShift}, {"RightShift", Key::RightShift}, {"LeftControl", Key::LeftControl},
    {"RightControl", Key::RightControl}};

}  // namespace

// Letters in either case and digits map by offset, 'c' to Key::A + 2, so those runs in Key must
// stay consecutive and in order. F1 to F12 need the same.
Key KeyFromName(const std::string& name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
    if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
  }
  for (const auto& [text, key] : kNamedKeys) {
    if (name == text) return key;
  }
  if (name.size() >= 2 && name[0] == 'F') {
    const int n = std::atoi(name.c_str() + 1);
    // Comparing with the rebuilt name turns away what atoi lets through, such as F01 or F5x.
    if (n >= 1 && n <= 12 && name == "F" + std::to_string(n)) return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
  }
  return Key::Unknown;
}

// Letters come back in upper case. Key::Unknown gives an empty string, which KeyFromName turns
// back into Key::Unknown.
std::string KeyName(Key key) {
  const int k = static_cast<int>(key);
  if (key >= Key::A && key <= Key::Z) return std::string(1, static_cast<char>('A' + (k - static_cast<int>(Key::A))));
  if (key >= Key::Num0 && key <= Key::Num9) return std::string(1, static_cast<char>('0' + (k - static_cast<int>(Key::Num0))));
  if (key >= Key::F1 && key <= Key::F12) return "F" + std::to_string(k - static_cast<int>(Key::F1) + 1);
  for (const auto& [text, named] : kNamedKeys) {
    if (named == key) return text;
  }
  return {};
}

bool InputReplay::Load(const std::filesystem::path& file, std::vector<std::string>& errors) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    errors.push_back(file.string() + ": cannot be read");
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.filename().string(), errors);
}

// Drops the old events and starts again at frame 0. A faulty line is reported and skipped while
// the good ones are kept, so events may be present although the result is false.
bool InputReplay::Parse(const std::string& text, const std::string& name, std::vector<std::string>& errors) {
  _events.clear();
  _next = 0;
  _frame = 0;
  const size_t before = errors.size();
  std::istringstream lines(text);
  std::string line;
  long lineNumber = 0;
  long lastFrame = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    const std::string at = name + ":" + std::to_string(lineNumber) + ": ";
    // Skipped lines have been counted already, so messages show the true line number. The \r lets
    // blank lines of a CRLF file pass.
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') continue;
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      errors.push_back(at + "expected one JSON object");
      continue;
    }
    const auto frame = j.find("frame");
    // Poll counts up before it compares, so its first call is frame 1.
    if (frame == j.end() || !frame->is_number_integer() || frame->get<long>() < 1) {
      errors.push_back(at + "expected \"frame\": a frame number from 1");
      continue;
    }
    Event e{frame->get<long>(), Kind::Move, {0, 0}, 0, Key::Unknown};
    // Equal frames are fine and keep their order in the text. lastFrame moves only with accepted
    // lines, so a rejected one does not constrain those after it.
    if (e.frame < lastFrame) {
      errors.push_back(at + "frame " + std::to_string(e.frame) + " comes before frame " + std::to_string(lastFrame));
      continue;
    }
    if (auto b = j.find("button"); b != j.end()) {
      if (!b->is_number_integer() || b->get<int>() < 0 || b->get<int>() >= Input::kButtons) {
        errors.push_back(at + "\"button\" is 0, 1 or 2");
        continue;
      }
      e.button = b->get<int>();
    }
    // Counts the kinds found. A fault sets -100, which the few kinds left to test cannot bring
    // back to 0, so the line is dropped below without a second message: a bad press with a good
    // keyDown ends at -99.
    int kinds = 0;
    const std::pair<const char*, Kind> pointerKinds[] = {{"press", Kind::Press}, {"move", Kind::Move}, {"release", Kind::Release}};
    for (const auto& [key, kind] : pointerKinds) {
      auto it = j.find(key);
      if (it == j.end()) continue;
      ++kinds;
      e.kind = kind;
      if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
          !std::isfinite((*it)[0].get<float>()) || !std::isfinite((*it)[1].get<float>())) {
        errors.push_back(at + "\"" + key + "\" expects [x, y] in pixels");
        kinds = -100;
        continue;
      }
      e.position = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    }
    const std::pair<const char*, Kind> keyKinds[] = {{"keyDown", Kind::KeyDown}, {"keyUp", Kind::KeyUp}};
    for (const auto& [key, kind] : keyKinds) {
      auto it = j.find(key);
      if (it == j.end()) continue;
      ++kinds;
      e.kind = kind;
      e.key = it->is_string() ? KeyFromName(it->get<std::string>()) : Key::Unknown;
      if (e.key == Key::Unknown) {
        errors.push_back(at + "\"" + key + "\" names no key (" + it->dump() + ")");
        kinds = -100;
      }
    }
    if (kinds < 0) continue;
    if (kinds != 1) {
      errors.push_back(at + "expected exactly one of press, move, release, keyDown, keyUp");
      continue;
    }
    lastFrame = e.frame;
    _events.push_back(e);
  }
  return errors.size() == before;
}

// Appends without a check: calls have to come in frame order, since in Poll a move for frame 5
// added after a press for frame 10 waits until frame 10.
void InputReplay::AddPress(long frame, glm::vec2 position, int button) {
  _events.push_back({frame, Kind::Press, position, button, Key::Unknown});
}

void InputReplay::AddMove(long frame, glm::vec2 position) {
  _events.push_back({frame, Kind::Move, position, 0, Key::Unknown});
}

void InputReplay::AddRelease(long frame, glm::vec2 position, int button) {
  _events.push_back({frame, Kind::Release, position, button, Key::Unknown});
}

std::string InputReplay::Text() const {
  std::string text;
  auto number = [](float v) {
    // Whole pixels stay whole; anything else keeps enough digits to read back the same float.
    nlohmann::json j = std::nearbyint(v) == v ? nlohmann::json(static_cast<long>(v)) : nlohmann::json(v);
    return j.dump();
  };
  for (const Event& e : _events) {
    text += "{\"frame\": " + std::to_string(e.frame) + ", ";
    auto pointer = [&](const char* name) {
      text += std::string("\"") + name + "\": [" + number(e.position.x) + ", " + number(e.position.y) + "]";
      if (e.button != 0) text += ", \"button\": " + std::to_string(e.button);
    };
    switch (e.kind) {
      case Kind::Press: pointer("press"); break;
      case Kind::Move: pointer("move"); break;
      case Kind::Release: pointer("release"); break;
      case Kind::KeyDown: text += "\"keyDown\": \"" + KeyName(e.key) + "\""; break;
      case Kind::KeyUp: text += "\"keyUp\": \"" + KeyName(e.key) + "\""; break;
    }
    text += "}\n";
  }
  return text;
}

// Expects one call per frame, since it keeps its own count. Events of one frame go out in stored
// order, so a press and its release in the same frame both reach Input.
void InputReplay::Poll(Input& input) {
  ++_frame;
  // With <= rather than ==, an added event with a frame below 1 goes out at the first call instead
  // of blocking the queue.
  while (_next < _events.size() && _events[_next].frame <= _frame) {
    const Event& e = _events[_next++];
    switch (e.kind) {
      case Kind::Press: input.PressButton(e.button, e.position); break;
      case Kind::Move: input.MovePointer(e.position); break;
      case Kind::Release: input.ReleaseButton(e.button, e.position); break;
      case Kind::KeyDown: input.PressKey(e.key); break;
      case Kind::KeyUp: input.ReleaseKey(e.key); break;
    }
  }
}

}  // namespace airlift
