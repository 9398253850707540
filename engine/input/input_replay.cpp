#include "engine/input/input_replay.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace airlift {

Key KeyFromName(const std::string& name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
    if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
  }
  static const std::pair<const char*, Key> named[] = {
      {"Space", Key::Space},       {"Return", Key::Return},         {"Escape", Key::Escape},
      {"Backspace", Key::Backspace}, {"Tab", Key::Tab},             {"Left", Key::Left},
      {"Right", Key::Right},       {"Up", Key::Up},                 {"Down", Key::Down},
      {"LeftShift", Key::LeftShift}, {"RightShift", Key::RightShift}, {"LeftControl", Key::LeftControl},
      {"RightControl", Key::RightControl}};
  for (const auto& [text, key] : named) {
    if (name == text) return key;
  }
  if (name.size() >= 2 && name[0] == 'F') {
    const int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12 && name == "F" + std::to_string(n)) return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
  }
  return Key::Unknown;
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
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') continue;
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      errors.push_back(at + "expected one JSON object");
      continue;
    }
    const auto frame = j.find("frame");
    if (frame == j.end() || !frame->is_number_integer() || frame->get<long>() < 1) {
      errors.push_back(at + "expected \"frame\": a frame number from 1");
      continue;
    }
    Event e{frame->get<long>(), Kind::Move, {0, 0}, 0, Key::Unknown};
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

void InputReplay::Poll(Input& input) {
  ++_frame;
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
