#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/physics/character_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

// Reads fields as a scene file would, keeping the errors.
class RecordingReader final : public FieldReader {
 public:
  std::vector<std::string> errors;
  void Error(const std::string& message) override { errors.push_back(message); }
  void PushPath(const std::string&) override {}
  void PopPath() override {}
  void ResolveReference(const std::string&, const std::string&, std::function<Object*(SceneObject&)>,
                        std::function<void(Object*)>) override {}
  std::shared_ptr<Object> LoadAsset(const std::string&, const TypeInfo&) override { return nullptr; }
  std::shared_ptr<const ObjectTemplate> LoadTemplate(const std::string&) override { return nullptr; }
};

bool ReadField(Object& target, const char* type, const char* field, const char* json, RecordingReader& reader) {
  const TypeInfo* info = TypeRegistry::Instance().Find(type);
  if (!info) throw std::runtime_error(std::string("no type ") + type);
  const FieldInfo* f = info->FindField(field);
  if (!f) throw std::runtime_error(std::string("no field ") + field);
  return f->read(target, nlohmann::json::parse(json), reader);
}

TEST(JointFieldsTest, HingeSpringLimitsAndBreakTorqueReadAsDataFilesSpellThem) {
  HingeJoint hinge;
  RecordingReader r;
  EXPECT_TRUE(ReadField(hinge, "HingeJoint", "useSpring", "true", r));
  EXPECT_TRUE(ReadField(hinge, "HingeJoint", "spring", R"({"spring": 12, "damper": 0.5, "targetPosition": -40})", r));
  EXPECT_TRUE(ReadField(hinge, "HingeJoint", "limits", R"({"min": -30, "max": 60, "bounciness": 0.25})", r));
  EXPECT_TRUE(ReadField(hinge, "HingeJoint", "breakTorque", "150", r));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(hinge.useSpring);
  EXPECT_EQ(hinge.spring.spring, 12.0f);
  EXPECT_EQ(hinge.spring.damper, 0.5f);
  EXPECT_EQ(hinge.spring.targetPosition, -40.0f);
  EXPECT_EQ(hinge.limits.bounciness, 0.25f);
  EXPECT_EQ(hinge.breakTorque, 150.0f);

  EXPECT_FALSE(ReadField(hinge, "HingeJoint", "spring", R"({"stiffness": 3})", r));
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
  for (const Case c : {Case{R"("FreezeAll")", RC::FreezeAll}, Case{R"("None")", RC::None},
                       Case{R"(["FreezePositionZ", "FreezeRotationX", "FreezeRotationY"])",
                            RC::FreezePositionZ | RC::FreezeRotationX | RC::FreezeRotationY},
                       Case{R"(["FreezePosition", "FreezeRotationZ"])", RC::FreezePosition | RC::FreezeRotationZ},
                       Case{"112", RC::FreezeRotation}}) {
    RigidBody body;
    RecordingReader r;
    EXPECT_TRUE(ReadField(body, "RigidBody", "constraints", c.json, r)) << c.json;
    EXPECT_TRUE(r.errors.empty()) << c.json;
    EXPECT_EQ(body.constraints, c.expected) << c.json;
  }
  for (const char* bad : {R"("FreezeEverything")", R"(["FreezePositionX", 3.5])", "1", "true"}) {
    RigidBody body;
    body.constraints = RC::FreezePositionY;
    RecordingReader r;
    EXPECT_FALSE(ReadField(body, "RigidBody", "constraints", bad, r)) << bad;
    EXPECT_EQ(r.errors.size(), 1u) << bad;
    EXPECT_EQ(body.constraints, RC::FreezePositionY) << bad;  // left as it was
  }
}

TEST(JointFieldsTest, CharacterJointLimitsAreFields) {
  CharacterJoint joint;
  RecordingReader r;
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

}  // namespace
}  // namespace airlift
