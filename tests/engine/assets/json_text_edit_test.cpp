/*
 * Checks a JSON reader that records where each value lies in its source text, and an editor that
 * uses those positions to change chosen values without touching the surrounding layout and
 * comments. ReadJsonSpans turns a text into a tree of spans, a JsonTextEdit built on the same text
 * takes Replace and AddMember calls that point at those spans, and Apply returns the new text. The
 * nlohmann parser serves as the judge of which texts are valid, both before and after an edit.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/json_spans.h"
#include "engine/assets/json_text_edit.h"

namespace airlift {
namespace {

using nlohmann::json;

// The list gives no verdicts of its own: the library decides for each text, so the two parsers
// must agree on broken input as well as on good input.
TEST(JsonSpansTest, AcceptsWhatTheJsonLibraryAcceptsWithComments) {
  const char* const texts[] = {
      "{}",
      "[]",
      "  // lead\n{ \"a\": [1, -2.5e3, true, null, \"x\\\"y\"] } /* tail */",
      "\"text\"",
      "0",
      "{ \"a\": 1, }",
      "{ \"a\" 1 }",
      "[1, 2",
      "{ \"a\": 01 }",
      "{ \"a\": tru }",
      "{ \"a\": 1 } x",
      "{ /* open ",
      "\"bad \\q escape\"",
      "{ 'a': 1 }",
      "",
      "// only a comment",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // With exceptions turned off, a text the library refuses comes back as a discarded value, so
    // the loop goes on to the next one.
    const bool library = !json::parse(text, nullptr, false, /*ignore_comments=*/true).is_discarded();
    std::string error;
    const bool spans = ReadJsonSpans(text, error).has_value();
    EXPECT_EQ(spans, library) << error;
    EXPECT_EQ(error.empty(), spans);
  }
}

TEST(JsonSpansTest, SpansCoverEachValueAndErrorsNameLineAndColumn) {
  // An escaped quote in a key, and brackets and comment marks inside a string, would mislead a
  // reader that only counts brackets.
  const std::string text = "{\n  \"k\\\"ey\": [1, { \"b\": \"}{//\" }], // c\n  \"k\\\"ey\": 7\n}";
  std::string error;
  const auto root = ReadJsonSpans(text, error);
  ASSERT_TRUE(root) << error;
  ASSERT_EQ(root->keys.size(), 2u);
  EXPECT_EQ(root->keys[0], "k\"ey");
  // The last of two members with one name, as the library keeps it.
  ASSERT_NE(root->Find("k\"ey"), nullptr);
  EXPECT_EQ(text.substr(root->Find("k\"ey")->begin, 1), "7");
  // Keys and items run in parallel and keep both duplicates, so item 0 is still the first member's
  // list although Find returns the second member's 7.
  const JsonSpan& list = root->items[0];
  EXPECT_EQ(text.substr(list.begin, list.end - list.begin), "[1, { \"b\": \"}{//\" }]");
  EXPECT_EQ(list.items[1].Find("b")->text, "}{//");
  // The end offset is exclusive: the root's span runs from 0 to the length of the text.
  EXPECT_EQ(text.substr(root->begin, root->end - root->begin), text);

  EXPECT_FALSE(ReadJsonSpans("{\n  \"a\": 1\n  \"b\": 2\n}", error));
  EXPECT_EQ(error, "line 3, column 3: expected ',' or '}'");
}

struct EditCase {
  const char* name;
  std::string text;
  // Applies the edit to the spans of `text`.
  std::function<void(JsonTextEdit&, const JsonSpan&)> edit;
  std::string expected;
};

TEST(JsonTextEditTest, ChangesOnlyTheValuesItNamesInTheObjectsOwnLayout) {
  // Seven triples of 15 characters, with separators and brackets, come to 119 characters. The last
  // case expects such a list to be broken into one triple a line, while the short [2, 2, 2] stays
  // inline.
  const json poses = json::parse(
      "[[1.5, 2.5, 3.5], [1.5, 2.5, 3.5], [1.5, 2.5, 3.5], [1.5, 2.5, 3.5], "
      "[1.5, 2.5, 3.5], [1.5, 2.5, 3.5], [1.5, 2.5, 3.5]]");
  const EditCase cases[] = {
      {"replace between comments", R"({ "a": 1, /* keep */ "b": 2 // and this
})",
       [](JsonTextEdit& e, const JsonSpan& r) { e.Replace(*r.Find("b"), 3.25); },
       R"({ "a": 1, /* keep */ "b": 3.25 // and this
})"},
      {"add to a one-line object", R"({ "position": [0, 1, 0] })",
       [](JsonTextEdit& e, const JsonSpan& r) { e.AddMember(r, "scale", json::parse("[2, 2, 2]")); },
       R"({ "position": [0, 1, 0], "scale": [2, 2, 2] })"},
      {"add below a member with a line comment", "{\n  \"a\": 1 // note\n}",
       [](JsonTextEdit& e, const JsonSpan& r) { e.AddMember(r, "b", "x"); },
       "{\n  \"a\": 1, // note\n  \"b\": \"x\"\n}"},
      {"add two, one a line, at the neighbours' indentation", "[\n    { \"type\": \"T\",\n      \"a\": 1\n    }\n]",
       [](JsonTextEdit& e, const JsonSpan& r) {
         // Both calls pass the span of the unedited text, so the editor itself has to put the
         // second member after the first and supply the comma between them.
         e.AddMember(r.items[0], "b", 2);
         e.AddMember(r.items[0], "c", true);
       },
       "[\n    { \"type\": \"T\",\n      \"a\": 1,\n      \"b\": 2,\n      \"c\": true\n    }\n]"},
      {"add where the closing brace shares the last line", "{ \"a\": 1,\n  \"b\": 2 }",
       [](JsonTextEdit& e, const JsonSpan& r) { e.AddMember(r, "c", 3); }, "{ \"a\": 1,\n  \"b\": 2, \"c\": 3 }"},
      {"add to empty objects", R"({ "x": {}, "y": {
  } })",
       [](JsonTextEdit& e, const JsonSpan& r) {
         e.AddMember(*r.Find("x"), "a", 1);
         e.AddMember(*r.Find("y"), "b", 2);
       },
       "{ \"x\": { \"a\": 1 }, \"y\": {\n  \"b\": 2\n} }"},
      {"add to an object holding only a comment", "{ /* none yet */ }",
       [](JsonTextEdit& e, const JsonSpan& r) { e.AddMember(r, "a", 1); }, "{ \"a\": 1 /* none yet */ }"},
      {"keep Windows line ends", "{\r\n  \"a\": 1\r\n}",
       [](JsonTextEdit& e, const JsonSpan& r) { e.AddMember(r, "b", 2); }, "{\r\n  \"a\": 1,\r\n  \"b\": 2\r\n}"},
      {"replace the last value and add after it", "{\n  \"a\": 1\n}",
       [](JsonTextEdit& e, const JsonSpan& r) {
         // The end of the old value is also where the comma for the new member goes, so the two
         // edits meet at one offset and must come out as "5," in that order.
         e.Replace(*r.Find("a"), 5);
         e.AddMember(r, "b", 6);
       },
       "{\n  \"a\": 5,\n  \"b\": 6\n}"},
      {"a long list one element a line", "{\n  \"poses\": []\n}",
       [&](JsonTextEdit& e, const JsonSpan& r) { e.Replace(*r.Find("poses"), poses); },
       "{\n  \"poses\": [\n    [1.5, 2.5, 3.5],\n    [1.5, 2.5, 3.5],\n    [1.5, 2.5, 3.5],\n    [1.5, 2.5, 3.5],\n"
       "    [1.5, 2.5, 3.5],\n    [1.5, 2.5, 3.5],\n    [1.5, 2.5, 3.5]\n  ]\n}"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto root = ReadJsonSpans(c.text, error);
    ASSERT_TRUE(root) << error;
    // The spans are offsets into c.text, so the edit has to be built on that same string.
    JsonTextEdit edit(c.text);
    c.edit(edit, *root);
    const std::string out = edit.Apply();
    EXPECT_EQ(out, c.expected);
    // The outcome is parsed with comments allowed, because the edits keep those of the input.
    EXPECT_FALSE(json::parse(out, nullptr, false, true).is_discarded()) << out;
  }
}

}  // namespace
}  // namespace airlift
