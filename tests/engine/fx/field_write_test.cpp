/*
 * Checks the text form of ParticleEffect fields by reading a JSON value, writing it back and
 * comparing the two. A range whose ends are equal shrinks to a single number, and an invalid one
 * yields an error instead of a value.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/fx/particle_effect.h"
#include "tests/support/field_round_trip.h"

namespace airlift {
namespace {

using nlohmann::json;

TEST(FxFieldWriteTest, FieldsWriteTheShortFormTheyRead) {
  struct Case {
    const char* field;
    const char* read;
    const char* written;  // null: as read
  };
  const Case cases[] = {
      {"startSpeed", "5", nullptr},
      {"startSpeed", "0.05", nullptr},
      {"startSpeed", "[1, 2.5]", nullptr},
      {"startSpeed", "[3, 3]", "3"},
      {"bursts", "[]", nullptr},
      // Both keys always: a burst needs them.
      {"bursts", R"([{"time": 0, "count": 0}, {"time": 0.5, "count": 20}])", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.read);
    // A new codec for each case keeps errors from one out of the next.
    testing::FieldRoundTrip codec;
    testing::ExpectWritesBack(codec, "ParticleEffect", c.field, c.read, c.written);
  }
}

TEST(FxFieldWriteTest, ARangeTheReaderRefusesIsNotWritten) {
  testing::FieldRoundTrip codec;
  ParticleEffect effect;
  effect.startSize = ParticleRange::Between(2.0f, 1.0f);
  // Between accepts the reversed ends; the refusal comes on writing, as a null JSON value plus one
  // message.
  EXPECT_EQ(codec.Written(effect, "startSize"), json());
  EXPECT_EQ(codec.errors, std::vector<std::string>{"a range needs min <= max"});
}

}  // namespace
}  // namespace airlift
