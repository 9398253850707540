#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace airlift {

// Where each value of a JSON text (comments allowed, as data files are read) lies, in bytes,
// so that a value can be rewritten in place and the rest of the text kept as it is. Holds the
// layout only; the values themselves are read with the JSON library.
struct JsonSpan {
  enum class Kind { Object, Array, String, Number, Literal };

  Kind kind = Kind::Literal;
  size_t begin = 0;  // first byte of the value
  size_t end = 0;    // one past its last byte ('}' or ']' included)
  // Objects: keys (unescaped) and where each key's opening quote is, in order. Values go to
  // `items`, one per key; arrays keep their elements there.
  std::vector<std::string> keys;
  std::vector<size_t> keyBegins;
  std::vector<JsonSpan> items;
  // Strings: the unescaped text.
  std::string text;

  bool IsObject() const { return kind == Kind::Object; }
  bool IsArray() const { return kind == Kind::Array; }
  // The value of the last member named `key` (as the JSON library keeps the last of
  // duplicates), or null.
  const JsonSpan* Find(std::string_view key) const;
  // Index in `items` of the last member named `key`, or -1.
  int IndexOf(std::string_view key) const;
};

// Reads the layout of `text`: one value with whitespace and comments ("//" to the end of the
// line, "/* */") around it. Nullopt, with `error` naming the line and column, when it is not
// valid JSON.
std::optional<JsonSpan> ReadJsonSpans(std::string_view text, std::string& error);

}  // namespace airlift
