/*
 * Describes the fields of the asset test types to the reflection system and registers each type
 * under the name used in JSON files and error messages. The registrations are constants built
 * during static initialisation, so the types are known before the first test loads a file.
 */
#include "tests/engine/assets/asset_test_types.h"

namespace airlift::asset_test {

void TestConfig::Describe(TypeBuilder<TestConfig>& b) {
  b.Field("lives", &TestConfig::lives).Field("title", &TestConfig::title).Field("tint", &TestConfig::tint).Field("owner", &TestConfig::owner);
}

void OtherConfig::Describe(TypeBuilder<OtherConfig>& b) { b.Field("value", &OtherConfig::value); }

void Body::Describe(TypeBuilder<Body>& b) { b.Base<Component>().Field("mass", &Body::mass); }

// awakeCount and targetAtAwake are left out deliberately: as described fields they would be copied
// with the object, and a copy of a mover that has already woken would count 2 instead of the 1 the
// tests expect.
void TestMover::Describe(TypeBuilder<TestMover>& b) {
  b.Base<Behaviour>()
      .Field("speed", &TestMover::speed)
      .Field("count", &TestMover::count)
      .Field("flag", &TestMover::flag)
      .Field("label", &TestMover::label)
      .Field("direction", &TestMover::direction)
      .Field("color", &TestMover::color)
      .Field("spin", &TestMover::spin)
      .Field("mode", &TestMover::mode)
      .Field("target", &TestMover::target)
      .Field("body", &TestMover::body)
      .Field("anyComponent", &TestMover::anyComponent)
      .Field("waypoints", &TestMover::waypoints)
      .Field("config", &TestMover::config)
      .Field("spawn", &TestMover::spawn);
}

namespace {
// A name here has to match the "type" entries in the data files; changing one means changing the
// other.
const TypeRegistration<TestConfig> testConfigRegistration("AssetTestConfig");
const TypeRegistration<OtherConfig> otherConfigRegistration("AssetTestOtherConfig");
const TypeRegistration<Body> testBodyRegistration("AssetTestBody");
const TypeRegistration<TestMover> testMoverRegistration("AssetTestMover");
}  // namespace

}  // namespace airlift::asset_test
