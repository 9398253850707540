/*
 * Reads component fields from JSON and checks the text written back, one table row at a time. A
 * row with a null written text must come back as it was read; the others show how input is
 * shortened or normalised.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/field_round_trip.h"

namespace airlift {
namespace {

TEST(PhysicsFieldWriteTest, FieldsWriteTheShortFormTheyRead) {
  struct Case {
    const char* type;
    const char* field;
    const char* read;
    const char* written;  // null: as read
    bool overDefaults = true;
  };
  // Zero or false members are dropped, and constraints collapse to the shortest name that covers
  // them: three position axes become FreezePosition, and both groups together FreezeAll. Partial
  // sets are listed in a fixed order, whatever the order read, and the number 48 comes back as
  // names.
  const Case cases[] = {
      {"HingeJoint", "limits", R"({"min": -30, "max": 30})", nullptr},
      {"HingeJoint", "limits", R"({"min": -30, "max": 30.5, "bounciness": 0})", R"({"min": -30, "max": 30.5})"},
      // Under "set" the omitted members would keep the template's.
      {"HingeJoint", "limits", R"({"max": 45})", R"({"min": 0, "max": 45, "bounciness": 0})", false},
      {"HingeJoint", "motor", R"({"targetVelocity": 90, "force": 12.5, "freeSpin": true})", nullptr},
      {"HingeJoint", "motor", R"({"freeSpin": false})", "{}"},
      {"HingeJoint", "spring", R"({"spring": 40, "damper": 0.05, "targetPosition": -15})", nullptr},
      {"CharacterJoint", "twistLimitSpring", R"({"spring": 100})", nullptr},
      {"CharacterJoint", "swingLimitSpring", R"({"spring": 0, "damper": 2})", R"({"damper": 2})"},
      {"RigidBody", "constraints", R"("None")", nullptr},
      {"RigidBody", "constraints", R"("FreezeRotation")", nullptr},
      {"RigidBody", "constraints", R"(["FreezePositionX", "FreezePositionY", "FreezePositionZ"])",
       R"("FreezePosition")"},
      {"RigidBody", "constraints", R"(["FreezeRotationY", "FreezePositionX"])",
       R"(["FreezePositionX", "FreezeRotationY"])"},
      {"RigidBody", "constraints", R"(["FreezePosition", "FreezeRotationZ"])", nullptr},
      {"RigidBody", "constraints", "48", R"(["FreezeRotationX", "FreezeRotationY"])"},
      {"RigidBody", "constraints", R"(["FreezePosition", "FreezeRotation"])", R"("FreezeAll")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field + " " + c.read);
    testing::FieldRoundTrip codec;
    // When false, as in the row with only max 45, zero members must be written out too.
    codec.readsOverDefaults = c.overDefaults;
    testing::ExpectWritesBack(codec, c.type, c.field, c.read, c.written);
  }
}

}  // namespace
}  // namespace airlift
