/*
 * Walks a JSON text once from left to right and returns a tree of byte ranges. ReadValue picks a
 * reader by the first character; ReadContainer calls back into it for its items, while strings and
 * scalars end in Decoded, where the JSON library judges the token. The readers share the cursor
 * `_at` and the first error in `_error`; one that fails returns nullopt, and its callers pass that
 * up without reading on. Spans hold offsets and copied strings, not views, so they can outlive the
 * text.
 */
#include "engine/assets/json_spans.h"

#include <nlohmann/json.hpp>

namespace airlift {
namespace {

// Deeper nesting than any data file needs; a bound keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 256;

class SpanReader {
 public:
  explicit SpanReader(std::string_view text) : _text(text) {}

  std::optional<JsonSpan> ReadDocument(std::string& error) {
    std::optional<JsonSpan> root;
    if (SkipSpace()) root = ReadValue(0);
    // Only whitespace and comments may follow the root: `{} x` stops at the x and fails. If an
    // unterminated comment makes SkipSpace false here, `_error` is already set and the next test
    // sees it.
    if (root && SkipSpace() && _at != _text.size()) Fail("unexpected text after the value");
    if (!_error.empty()) {
      error = _error;
      return std::nullopt;
    }
    return root;
  }

 private:
  bool Fail(const std::string& message) {
    if (!_error.empty()) return false;
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < _at && i < _text.size(); ++i) {
      if (_text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    _error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
    return false;
  }

  // Skips whitespace and comments; false on an unterminated block comment.
  bool SkipSpace() {
    while (_at < _text.size()) {
      const char c = _text[_at];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++_at;
      } else if (c == '/' && _at + 1 < _text.size() && _text[_at + 1] == '/') {
        const size_t newline = _text.find('\n', _at);
        _at = newline == std::string_view::npos ? _text.size() : newline + 1;
      } else if (c == '/' && _at + 1 < _text.size() && _text[_at + 1] == '*') {
        const size_t close = _text.find("*/", _at + 2);
        if (close == std::string_view::npos) return Fail("unterminated comment");
        _at = close + 2;
      } else {
        break;
      }
    }
    return true;
  }

  std::optional<JsonSpan> ReadValue(int depth) {
    // The root has depth 0, so a value at depth 256 is still read and one at 257 is refused.
    if (depth > kMaxDepth) {
      Fail("nested too deeply");
      return std::nullopt;
    }
    if (_at >= _text.size()) {
      Fail("expected a value, found the end of the text");
      return std::nullopt;
    }
    const char c = _text[_at];
    if (c == '{') return ReadContainer(JsonSpan::Kind::Object, '}', depth);
    if (c == '[') return ReadContainer(JsonSpan::Kind::Array, ']', depth);
    if (c == '"') return ReadString();
    if (c == '-' || (c >= '0' && c <= '9')) return ReadScalar(JsonSpan::Kind::Number);
    if (c == 't' || c == 'f' || c == 'n') return ReadScalar(JsonSpan::Kind::Literal);
    Fail(std::string("unexpected character '") + c + "'");
    return std::nullopt;
  }

  std::optional<JsonSpan> ReadContainer(JsonSpan::Kind kind, char close, int depth) {
    JsonSpan span;
    span.kind = kind;
    span.begin = _at++;
    if (!SkipSpace()) return std::nullopt;
    // Only here may the closing bracket come in place of an item. After a comma the loop needs
    // another key or value, so `[1, ]` fails at the bracket.
    if (_at < _text.size() && _text[_at] == close) {
      span.end = ++_at;
      return span;
    }
    for (;;) {
      if (kind == JsonSpan::Kind::Object) {
        if (_at >= _text.size() || _text[_at] != '"') {
          Fail("expected a key in quotes");
          return std::nullopt;
        }
        const size_t keyBegin = _at;
        std::optional<JsonSpan> key = ReadString();
        if (!key || !SkipSpace()) return std::nullopt;
        if (_at >= _text.size() || _text[_at] != ':') {
          Fail("expected ':' after a key");
          return std::nullopt;
        }
        ++_at;
        if (!SkipSpace()) return std::nullopt;
        // `keys`, `keyBegins` and `items` must stay in step, since IndexOf uses a key's index for
        // its value. If the value then fails to read, the whole span is dropped.
        span.keys.push_back(std::move(key->text));
        span.keyBegins.push_back(keyBegin);
      }
      std::optional<JsonSpan> item = ReadValue(depth + 1);
      if (!item || !SkipSpace()) return std::nullopt;
      span.items.push_back(std::move(*item));
      if (_at < _text.size() && _text[_at] == ',') {
        ++_at;
        if (!SkipSpace()) return std::nullopt;
        continue;
      }
      if (_at < _text.size() && _text[_at] == close) {
        span.end = ++_at;
        return span;
      }
      Fail(std::string("expected ',' or '") + close + "'");
      return std::nullopt;
    }
  }

  std::optional<JsonSpan> ReadString() {
    JsonSpan span;
    span.kind = JsonSpan::Kind::String;
    span.begin = _at++;
    while (_at < _text.size() && _text[_at] != '"') {
      // Steps over the escaped character, so that an escaped quote does not end the string. A
      // backslash at the very end of the text puts `_at` one past the size, hence the >= below.
      if (_text[_at] == '\\') ++_at;
      ++_at;
    }
    if (_at >= _text.size()) {
      Fail("unterminated text");
      return std::nullopt;
    }
    span.end = ++_at;
    return Decoded(std::move(span));
  }

  std::optional<JsonSpan> ReadScalar(JsonSpan::Kind kind) {
    JsonSpan span;
    span.kind = kind;
    span.begin = _at;
    while (_at < _text.size()) {
      const char c = _text[_at];
      // Takes in more than a valid number or word can hold, so `12abc` is one token that Decoded
      // refuses, not a 12 with stray text behind it.
      const bool part =
          (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '+' || c == '.' || c == 'E';
      if (!part) break;
      ++_at;
    }
    span.end = _at;
    return Decoded(std::move(span));
  }

  // The JSON library checks the token (escapes, number syntax, literal spelling) and
  // unescapes strings, so both readers agree on what is valid.
  std::optional<JsonSpan> Decoded(JsonSpan span) {
    const nlohmann::json value =
        nlohmann::json::parse(_text.substr(span.begin, span.end - span.begin), nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a malformed token parses to a discarded value, which is none of these
    // types and so fails the same test.
    const bool fits = span.kind == JsonSpan::Kind::String   ? value.is_string()
                      : span.kind == JsonSpan::Kind::Number ? value.is_number()
                                                            : (value.is_boolean() || value.is_null());
    if (!fits) {
      // The cursor is already past the token; moving it back makes the message point at the
      // token's first character.
      _at = span.begin;
      Fail("invalid " + std::string(span.kind == JsonSpan::Kind::String   ? "text"
                                    : span.kind == JsonSpan::Kind::Number ? "number"
                                                                          : "literal"));
      return std::nullopt;
    }
    if (span.kind == JsonSpan::Kind::String) span.text = value.get<std::string>();
    return span;
  }

  std::string_view _text;
  size_t _at = 0;
  std::string _error;
};

}  // namespace

// The pointer leads into `items`, so it holds only while this span lives and its items are not
// changed.
const JsonSpan* JsonSpan::Find(std::string_view key) const {
  const int index = IndexOf(key);
  return index < 0 ? nullptr : &items[static_cast<size_t>(index)];
}

int JsonSpan::IndexOf(std::string_view key) const {
  // Goes from the back so that a repeated key gives its last entry: with keys a, b, a the answer
  // for a is 2. Arrays have no keys and give -1.
  for (size_t i = keys.size(); i-- > 0;) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  return -1;
}

std::optional<JsonSpan> ReadJsonSpans(std::string_view text, std::string& error) {
  return SpanReader(text).ReadDocument(error);
}

}  // namespace airlift
