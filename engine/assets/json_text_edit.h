#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/json_spans.h"

namespace airlift {

// Changes to a JSON text that touch nothing but the values they name: a value's bytes are
// replaced, a new member goes inside its object's braces in the object's own layout (on a line
// of its own at the indentation of its neighbours when they are one a line, after them
// otherwise), and every comment, blank line and other value stays byte for byte.
//
// Spans come from ReadJsonSpans of the same text and must outlive the edit. Edits must not
// overlap: a value is replaced at most once, and nothing is added inside a replaced value.
class JsonTextEdit {
 public:
  explicit JsonTextEdit(std::string_view text) : _text(text) {}

  void Replace(const JsonSpan& value, const nlohmann::json& with);
  // Adds "key": value at the end of `object`; members added to one object keep their order.
  void AddMember(const JsonSpan& object, std::string key, nlohmann::json value);

  std::string Apply() const;

  // The value as data files are written by hand: lists and objects on one line
  // ([0, 6, 18], { "min": -30 }) unless that line grows long, then one element a line under
  // `indent` (the indentation of the line the value starts on).
  static std::string Format(const nlohmann::json& value, const std::string& indent);

 private:
  struct Addition {
    const JsonSpan* object;
    std::vector<std::pair<std::string, nlohmann::json>> members;
  };
  struct Splice {
    size_t begin;
    size_t end;
    std::string text;
  };

  // The leading blanks of the line holding byte `at`.
  std::string IndentOfLine(size_t at) const;
  void AddSplices(const Addition& addition, std::vector<Splice>& out) const;

  std::string_view _text;
  std::vector<std::pair<const JsonSpan*, nlohmann::json>> _replacements;
  std::vector<Addition> _additions;
};

}  // namespace airlift
