/*
 * Produces an edited copy of a JSON text in which everything outside the edits keeps its bytes.
 * Replace and AddMember only queue work; Apply turns it into splices, sorts them and copies the
 * text once, putting each new piece in its place. All offsets refer to the unedited text, so no
 * edit shifts another. Spans are queued by address: they must belong to this text and stay alive
 * and unmoved until Apply has run.
 */
#include "engine/assets/json_text_edit.h"

#include <algorithm>
#include <cassert>

namespace airlift {
namespace {

// A list or object written on one line is kept there up to this many characters.
constexpr size_t kLineWidth = 100;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Writes a value on one line, spaced as `[1, 2]` or `{ "a": 1 }`, where a plain dump() leaves the
// spaces out.
std::string Inline(const nlohmann::json& value) {
  if (value.is_array()) {
    std::string text = "[";
    for (size_t i = 0; i < value.size(); ++i) text += (i ? ", " : "") + Inline(value[i]);
    return text + "]";
  }
  if (value.is_object()) {
    if (value.empty()) return "{}";
    std::string text = "{ ";
    bool first = true;
    for (const auto& item : value.items()) {
      text += (first ? "" : ", ") + nlohmann::json(item.key()).dump() + ": " + Inline(item.value());
      first = false;
    }
    return text + " }";
  }
  return value.dump();
}

std::string MemberText(const std::string& key, const nlohmann::json& value, const std::string& indent) {
  return nlohmann::json(key).dump() + ": " + JsonTextEdit::Format(value, indent);
}

}  // namespace

std::string JsonTextEdit::Format(const nlohmann::json& value, const std::string& indent) {
  std::string text = Inline(value);
  // With an indent of 4, a list of 96 characters just fits and one of 97 is broken up. Scalars and
  // empty containers cannot be split, so they stay on one line at any length. Items go through the
  // same test with the deeper indent, so a short inner list stays whole inside a broken outer one.
  if (indent.size() + text.size() <= kLineWidth || !value.is_structured() || value.empty()) return text;
  const std::string inner = indent + "  ";
  const bool array = value.is_array();
  text = array ? "[\n" : "{\n";
  bool first = true;
  for (const auto& item : value.items()) {
    text += (first ? "" : ",\n") + inner +
            (array ? Format(item.value(), inner) : MemberText(item.key(), item.value(), inner));
    first = false;
  }
  return text + "\n" + indent + (array ? "]" : "}");
}

void JsonTextEdit::Replace(const JsonSpan& value, const nlohmann::json& with) {
  _replacements.emplace_back(&value, with);
}

void JsonTextEdit::AddMember(const JsonSpan& object, std::string key, nlohmann::json value) {
  assert(object.IsObject());
  // Additions to one object are gathered in one entry, matched by the span's address, because
  // AddSplices places the commas for all its new members together.
  auto it = std::find_if(_additions.begin(), _additions.end(), [&](const Addition& a) { return a.object == &object; });
  if (it == _additions.end()) {
    _additions.push_back({&object, {}});
    it = std::prev(_additions.end());
  }
  it->members.emplace_back(std::move(key), std::move(value));
}

std::string JsonTextEdit::IndentOfLine(size_t at) const {
  // Looks for the newline before `at`, so a position that is itself a newline belongs to the line
  // it ends. At 0 there is nothing before it, and the line starts at 0.
  const size_t newline = _text.rfind('\n', at == 0 ? 0 : at - 1);
  size_t i = (newline == std::string_view::npos || at == 0) ? 0 : newline + 1;
  std::string indent;
  while (i < _text.size() && IsBlank(_text[i])) indent += _text[i++];
  return indent;
}

void JsonTextEdit::AddSplices(const Addition& addition, std::vector<Splice>& out) const {
  const JsonSpan& object = *addition.object;
  const auto& members = addition.members;
  auto joined = [&](const std::string& separator, const std::string& lead, const std::string& indent) {
    std::string text;
    for (size_t i = 0; i < members.size(); ++i) {
      text += (i ? separator : std::string()) + lead + MemberText(members[i].first, members[i].second, indent);
    }
    return text;
  };

  // With no member to follow, no leading comma is needed. `{}` becomes `{ "a": 1 }`, while braces
  // on separate lines get one member a line, two spaces deeper than the line of the opening brace.
  if (object.items.empty()) {
    const size_t inside = object.begin + 1;
    const std::string_view interior = _text.substr(inside, object.end - 1 - inside);
    const std::string indent = IndentOfLine(object.begin);
    if (interior.find_first_not_of(" \t\r\n") == std::string_view::npos) {
      if (interior.find('\n') != std::string_view::npos) {
        const std::string inner = indent + "  ";
        out.push_back({inside, object.end - 1, "\n" + joined(",\n", inner, inner) + "\n" + indent});
      } else {
        out.push_back({inside, object.end - 1, " " + joined(", ", "", indent) + " "});
      }
    } else {
      // Only comments inside: the members go before them.
      out.push_back({inside, inside, " " + joined(", ", "", indent)});
    }
    return;
  }

  const size_t afterLast = object.items.back().end;
  const size_t close = object.end - 1;
  // The end of the last value's line, unless the closing brace shares that line. Comments
  // may sit between; a line comment ends at its newline.
  size_t newline = std::string_view::npos;
  // Block comments are jumped whole: a newline inside one must not count, or the new members would
  // land in the comment.
  for (size_t i = afterLast; i < close && newline == std::string_view::npos;) {
    if (_text.compare(i, 2, "/*") == 0) {
      const size_t end = _text.find("*/", i + 2);
      i = end == std::string_view::npos ? close : end + 2;
    } else if (_text.compare(i, 2, "//") == 0) {
      newline = _text.find('\n', i);
    } else if (_text[i] == '\n') {
      newline = i;
    } else {
      ++i;
    }
  }
  // The object closes on the line of its last value, so the members go right behind that value: `{
  // "a": 1 }` becomes `{ "a": 1, "b": 2 }`.
  if (newline == std::string_view::npos || newline >= close) {
    out.push_back({afterLast, afterLast, joined("", ", ", IndentOfLine(object.items.back().begin))});
    return;
  }

  // One member a line: at the indentation of the last member that starts its line, else
  // under the first key.
  std::string indent;
  bool found = false;
  for (size_t i = object.keyBegins.size(); i-- > 0 && !found;) {
    const std::string lineIndent = IndentOfLine(object.keyBegins[i]);
    const size_t lineStart = _text.rfind('\n', object.keyBegins[i]);
    const size_t start = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    // True when only blanks stand before the key on its line. In a line holding b and then c, c
    // fails this test and b gives the indentation.
    if (start + lineIndent.size() == object.keyBegins[i]) {
      indent = lineIndent;
      found = true;
    }
  }
  if (!found) {
    const size_t lineStart = _text.rfind('\n', object.keyBegins.front());
    const size_t start = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    // Here each key has something before it on its line, as in `{ "a": 1` with the brace closed
    // below. That key is at column 2, so the new lines get two spaces.
    indent.assign(object.keyBegins.front() - start, ' ');
  }
  // Takes the line ending from the line found above, so a text with CRLF endings keeps them in the
  // new lines.
  const std::string eol = newline > 0 && _text[newline - 1] == '\r' ? "\r\n" : "\n";
  std::string lines;
  for (size_t i = 0; i < members.size(); ++i) {
    lines +=
        indent + MemberText(members[i].first, members[i].second, indent) + (i + 1 < members.size() ? "," : "") + eol;
  }
  // The comma goes directly behind the value, not at the end of the line, where a `//` comment
  // would swallow it. The members start after the newline, so such a comment stays beside its own
  // member.
  out.push_back({afterLast, afterLast, ","});
  out.push_back({newline + 1, newline + 1, std::move(lines)});
}

std::string JsonTextEdit::Apply() const {
  std::vector<Splice> splices;
  for (const auto& [span, value] : _replacements) {
    splices.push_back({span->begin, span->end, Format(value, IndentOfLine(span->begin))});
  }
  for (const Addition& addition : _additions) AddSplices(addition, splices);
  // Edits may be queued in any order, but the copy below only moves forward.
  std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
  std::string out;
  size_t cursor = 0;
  for (const Splice& splice : splices) {
    // Touching edits are allowed. If the 1 in `{ "a": 1 }` is replaced and a member added, the
    // first splice covers 7 to 8 and the second starts at 8, equal to the cursor. Replacing an
    // object and also a value inside it does overlap.
    assert(splice.begin >= cursor && "overlapping edits of one JSON text");
    if (splice.begin < cursor) continue;
    out.append(_text.substr(cursor, splice.begin - cursor));
    out += splice.text;
    cursor = splice.end;
  }
  out.append(_text.substr(cursor));
  return out;
}

}  // namespace airlift
