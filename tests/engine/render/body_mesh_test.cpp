/*
 * Checks how the "parts" field of BodyMesh is written to JSON, using the shared round-trip
 * helpers: a table of texts with their written forms, and one part that has to be refused.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/body_mesh.h"
#include "tests/support/field_round_trip.h"

namespace airlift {
namespace {

using nlohmann::json;

TEST(BodyMeshFields, PartsWriteTheShortFormTheyRead) {
  // In the third case everything except the bone holds a value that is left out when written, so
  // only the bone comes back. In the last, 270 degrees about y returns as -90, the same turn.
  const testing::WriteBackCase cases[] = {
      {"BodyMesh", "parts", R"([{"bone": "Spine"}])", nullptr},
      {"BodyMesh", "parts", R"([{"mesh": "capsule", "size": [0.3, 0.5, 0.2], "color": "#f2b134", "bone": "Spine",
            "position": [0, 0.2, 0], "rotation": [0, 0, 30]}])",
       nullptr},
      {"BodyMesh", "parts", R"([{"mesh": "box", "size": [1, 1, 1], "color": [1, 1, 1], "bone": "Hips",
            "position": [0, 0, 0], "rotation": [0, 0, 0]}])",
       R"([{"bone": "Hips"}])"},
      {"BodyMesh", "parts", R"([{"bone": "Head", "color": "#ff000080", "rotation": [0, 270, 0]}])",
       R"([{"bone": "Head", "color": "#ff000080", "rotation": [0, -90, 0]}])"},
  };
  testing::ExpectEachWritesBack(cases);
}

TEST(BodyMeshFields, APartWithoutABoneIsNotWritten) {
  testing::FieldRoundTrip codec;
  BodyMesh mesh;
  mesh.parts.emplace_back();
  // One bad part leaves the whole field unwritten: the result is null, not a list without that
  // part.
  EXPECT_EQ(codec.Written(mesh, "parts"), json());
  EXPECT_EQ(codec.errors, std::vector<std::string>{"a body part needs the name of its \"bone\""});
}

}  // namespace
}  // namespace airlift
