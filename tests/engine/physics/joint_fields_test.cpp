/*
 * Checks how joint and rigid body fields are read from JSON and written back, with no scene or
 * physics step involved. Each reading test builds a bare object and passes it with a JSON snippet
 * to one helper, which finds the field through the type registry and runs its reader. A test then
 * looks at the returned flag, the errors gathered in the round-trip object and the member values.
 * The last test hands a table of cases to a shared write-back check instead.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/physics/character_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "tests/support/field_round_trip.h"

namespace airlift {
namespace {

// Throws on an unknown type or field name instead of returning false, because the tests that
// expect a refusal would otherwise pass on a misspelt name. Malformed JSON throws too, from the
// parser, so false can come only from the field's own reader.
bool ReadField(Object& target, const char* type, const char* field, const char* json, testing::FieldRoundTrip& reader) {
  const TypeInfo* info = TypeRegistry::Instance().Find(type);
  if (!info) throw std::runtime_error(std::string("no type ") + type);
  const FieldInfo* f = info->FindField(field);
  if (!f) throw std::runtime_error(std::string("no field ") + field);
  return f->read(target, nlohmann::json::parse(json), reader);
}

TEST(JointFieldsTest, HingeSpringLimitsAndBreakTorqueReadAsDataFilesSpellThem) {
  HingeJoint hinge;
  testing::FieldRoundTrip r;
  EXPECT_TRUE(ReadField(hinge, "HingeJoint", "useSpring", "true", r));
  EXPECT_TRUE(ReadField(hinge, "HingeJoint", "spring", R"({"spring": 12, "damper": 0.5, "targetPosition": -40})", r));
  EXPECT_TRUE(ReadField(hinge, "HingeJoint", "limits", R"({"min": -30, "max": 60, "bounciness": 0.25})", r));
  EXPECT_TRUE(ReadField(hinge, "HingeJoint", "breakTorque", "150", r));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(hinge.useSpring);
  // Exact comparison works here: 12, 0.5, -40, 0.25 and 150 all have exact float representations.
  EXPECT_EQ(hinge.spring.spring, 12.0f);
  EXPECT_EQ(hinge.spring.damper, 0.5f);
  EXPECT_EQ(hinge.spring.targetPosition, -40.0f);
  EXPECT_EQ(hinge.limits.bounciness, 0.25f);
  EXPECT_EQ(hinge.breakTorque, 150.0f);

  // An unknown key makes the read fail with one error that lists the accepted keys, and the spring
  // read earlier stays at 12. The same reader is used throughout, so the count of one relies on
  // the earlier reads having added nothing.
  EXPECT_FALSE(ReadField(hinge, "HingeJoint", "spring", R"({"stiffness": 3})", r));
  // Must be an ASSERT, since the next line indexes the first error.
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("spring, damper, targetPosition"), std::string::npos) << r.errors[0];
  EXPECT_EQ(hinge.spring.spring, 12.0f);
}

TEST(JointFieldsTest, BodyLocksReadAsANameAListOfNamesOrBits) {
  using RC = RigidBodyConstraints;
  struct Case {
    const char* json;
    RC expected;
  };
  // A number is taken as the sum of the lock bits: 112 is the three rotation locks together, 16 +
  // 32 + 64. Group names and single names may be mixed in one list.
  for (const Case c : {Case{R"("FreezeAll")", RC::FreezeAll}, Case{R"("None")", RC::None},
                       Case{R"(["FreezePositionZ", "FreezeRotationX", "FreezeRotationY"])",
                            RC::FreezePositionZ | RC::FreezeRotationX | RC::FreezeRotationY},
                       Case{R"(["FreezePosition", "FreezeRotationZ"])", RC::FreezePosition | RC::FreezeRotationZ},
                       Case{"112", RC::FreezeRotation}}) {
    RigidBody body;
    testing::FieldRoundTrip r;
    EXPECT_TRUE(ReadField(body, "RigidBody", "constraints", c.json, r)) << c.json;
    EXPECT_TRUE(r.errors.empty()) << c.json;
    EXPECT_EQ(body.constraints, c.expected) << c.json;
  }
  // The list starts with a valid name, so a reader that applied entries as it went would leave
  // FreezePositionX behind. The number 1 shows that being an integer is not enough.
  for (const char* bad : {R"("FreezeEverything")", R"(["FreezePositionX", 3.5])", "1", "true"}) {
    RigidBody body;
    // Starting from a lock that none of the bad inputs names makes both a reset and a partial
    // write visible.
    body.constraints = RC::FreezePositionY;
    testing::FieldRoundTrip r;
    EXPECT_FALSE(ReadField(body, "RigidBody", "constraints", bad, r)) << bad;
    EXPECT_EQ(r.errors.size(), 1u) << bad;
    EXPECT_EQ(body.constraints, RC::FreezePositionY) << bad;  // left as it was
  }
}

TEST(JointFieldsTest, CharacterJointLimitsAreFields) {
  CharacterJoint joint;
  testing::FieldRoundTrip r;
  for (const char* field : {"lowTwistLimit", "highTwistLimit", "swing1Limit", "swing2Limit", "breakForce", "breakTorque"}) {
    EXPECT_TRUE(ReadField(joint, "CharacterJoint", field, "120", r)) << field;
  }
  EXPECT_TRUE(ReadField(joint, "CharacterJoint", "swingLimitSpring", R"({"spring": 40, "damper": 2})", r));
  EXPECT_TRUE(ReadField(joint, "CharacterJoint", "twistLimitSpring", R"({"spring": 5})", r));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(joint.swing1Limit, 120.0f);
  EXPECT_EQ(joint.breakTorque, 120.0f);
  EXPECT_EQ(joint.swingLimitSpring.spring, 40.0f);
  EXPECT_EQ(joint.swingLimitSpring.damper, 2.0f);
  EXPECT_EQ(joint.twistLimitSpring.spring, 5.0f);
}


TEST(JointFieldsTest, FieldsWriteTheShortFormTheyRead) {
  // Each row gives type, field, the JSON read and the JSON expected back, with nullptr where the
  // two are the same. Locks come back as names even when read as bits, so 48 (16 + 32) becomes the
  // X and Y rotation locks, and a full set of three folds into its group name.
  const testing::WriteBackCase cases[] = {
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
  testing::ExpectEachWritesBack(cases);
}

}  // namespace
}  // namespace airlift
