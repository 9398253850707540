/*
 * Checks that UI component fields are written as JSON in the short form they accept, and that a
 * click call that cannot be written is reported as an error.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "tests/support/field_round_trip.h"

namespace airlift {
namespace {

using nlohmann::json;

TEST(UiFieldWriteTest, FieldsWriteTheShortFormTheyRead) {
  struct Case {
    const char* type;
    const char* field;
    const char* read;
    const char* written;  // null: as read
    // When true, sides equal to the default are left out, so left 0 with right 2 writes just the
    // right side. When false, all four sides are written, zeros included.
    bool overDefaults = true;
  };
  const Case cases[] = {
      {"HorizontalLayoutGroup", "padding", R"({"left": 10, "top": 4.5})", nullptr},
      {"HorizontalLayoutGroup", "padding", R"({"left": 0, "right": 2})", R"({"right": 2})"},
      {"HorizontalLayoutGroup", "padding", "{}", nullptr},
      // Under "set" the omitted sides would keep the template's.
      {"HorizontalLayoutGroup", "padding", R"({"left": 10})", R"({"left": 10, "right": 0, "top": 0, "bottom": 0})",
       false},
      {"Button", "onClick", R"([{"target": "bot1/Hand", "method": "Click"}])", nullptr},
      {"Button", "onClick", "[]", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field + " " + c.read);
    // A fresh codec for each row keeps errors and settings from one case out of the next.
    testing::FieldRoundTrip codec;
    codec.hand.AddComponent<Button>();
    codec.readsOverDefaults = c.overDefaults;
    testing::ExpectWritesBack(codec, c.type, c.field, c.read, c.written);
  }
}

TEST(UiFieldWriteTest, ACallWithoutATargetIsRefused) {
  testing::FieldRoundTrip codec;
  Button button;
  // The method name is filled in, so the null target alone causes the refusal.
  button.onClick.push_back({nullptr, "Click"});
  // A default json is null, which differs from the empty array written for a button with no calls.
  EXPECT_EQ(codec.Written(button, "onClick"), json());
  EXPECT_EQ(codec.errors, std::vector<std::string>{"a click call needs a target and a method"});
}

}  // namespace
}  // namespace airlift
