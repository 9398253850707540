/*
 * Loads scene files with deliberate mistakes and checks both the error lines and what is still
 * built. Each expected error becomes a prefix of file and JSON path plus a fragment of the
 * message, which is counted among the lines that ErrorLines returns after a load. Mistakes inside
 * a scene cost only the value or part concerned, so those tests go on to inspect the objects. A
 * scene file that cannot be read at all must leave an empty scene that still runs.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/engine/assets/assets_fixture.h"

namespace airlift::asset_test {
namespace {

// One error line in three parts. The fragment may be any piece of the message, so long messages
// can be cut short, as with the list of fields after 'sped'.
struct ExpectedError {
  const char* file;
  const char* where;  // JSON path; empty for the whole file
  const char* fragment;
};

// GoogleTest uses this to print the entry that found no match, or too many.
std::ostream& operator<<(std::ostream& out, const ExpectedError& e) {
  return out << e.file << ": " << e.where << ": ..." << e.fragment << "...";
}

// Builds the start of the error line, such as "scenes/broken.json: objects[4].id: ", or just
// "templates/bad_json.json: " when there is no path. The closing colon and space matter:
// "objects[9]: " does not match an error about a key below objects[9].
std::string Prefix(const ExpectedError& e) {
  return std::string(e.file) + ": " + (*e.where ? std::string(e.where) + ": " : std::string());
}

// Every mistake of scenes/broken.json and the error it must give, in file order.
const ExpectedError kBrokenSceneErrors[] = {
    {"scenes/broken.json", "objects[0].components[0]", "unknown component type 'AssetTestMovr'"},
    {"scenes/broken.json", "objects[0].components[1].sped", "AssetTestMover has no field 'sped' (fields: speed,"},
    {"scenes/broken.json", "objects[1].components[0].speed", "expected a number, found a text"},
    {"scenes/broken.json", "objects[1].components[0].color", "expected a colour \"#rrggbb\""},
    {"scenes/broken.json", "objects[1].components[0].target", "reference 'nobody': no object has the id 'nobody'"},
    {"scenes/broken.json", "objects[1].components[0].body",
     "reference 'a:AssetTestMover': expected a AssetTestBody component, found a AssetTestMover"},
    {"scenes/broken.json", "objects[1].components[0].waypoints[1]", "reference 'a/Nope': 'a' has no child 'Nope'"},
    {"templates/bad_json.json", "", "invalid JSON at line 4, column 36: syntax error"},
    {"scenes/broken.json", "objects[3].template", "cannot load 'templates/missing.json': no such file"},
    {"scenes/broken.json", "objects[4].id", "duplicate id 'a' (first used at objects[0])"},
    {"scenes/broken.json", "objects[5].transform.position", "expected a list of 3 numbers, found a list of 2"},
    {"scenes/broken.json", "objects[6].layer", "unknown layer name 'Ropes' (known: Default, Rope)"},
    {"scenes/broken.json", "objects[7].components[0].config",
     "cannot load '../../../etc/passwd': the path leaves the assets folder"},
    {"scenes/broken.json", "objects[8].set[\"Barrel/AssetTestMover.nope\"]", "AssetTestMover has no field 'nope'"},
    {"scenes/broken.json", "objects[9]", "unknown key 'compnents'"},
    {"scenes/broken.json", "objects[10].components[0].config",
     "cannot load 'config/other.json': it holds a AssetTestOtherConfig, expected a AssetTestConfig"},
    {"scenes/broken.json", "objects[10].components[0].mode", "unknown value 'Sprint' (expected one of Idle, Chase)"},
    {"config/bad_field.json", "livs", "AssetTestConfig has no field 'livs'"},
    {"templates/loop_b.json", "children[0].template",
     "cannot load 'templates/loop_a.json': the template includes itself "
     "(templates/loop_a.json -> templates/loop_b.json -> templates/loop_a.json)"},
    {"scenes/broken.json", "objects[13].layer", "layer 40 is out of range (0 to 31)"},
    {"scenes/broken.json", "objects[13].components[0]", "the Transform is written as the object's \"transform\""},
    {"scenes/broken.json", "objects[13].components[1]", "'Behaviour' cannot be created"},
    {"scenes/broken.json", "objects[15].set[\"Gun/AssetTestMover.speed\"]",
     "template 'templates/turret.json' has no child 'Gun'"},
    {"scenes/broken.json", "objects[15].set[\"AssetTestMover.speed\"]",
     "the template's root has no AssetTestMover component"},
    {"scenes/broken.json", "objects[15].set[\"Barrel/AssetTestMover.target\"]",
     "reference 'a:AssetTestBody': this field holds an object, not a component"},
};

class LoadErrorsTest : public AssetsFixture {};

// No two entries share a prefix, so one line cannot satisfy two of them. One match for each entry
// together with an equal total therefore proves that there are no further errors.
TEST_F(LoadErrorsTest, EveryMistakeGivesOneErrorNamingFileAndPlace) {
  Scene& scene = Load("scenes/broken.json");
  const std::vector<std::string> errors = ErrorLines();
  for (const ExpectedError& expected : kBrokenSceneErrors) {
    const std::string prefix = Prefix(expected);
    const auto matches = std::count_if(errors.begin(), errors.end(), [&](const std::string& line) {
      return line.starts_with(prefix) && line.find(expected.fragment) != std::string::npos;
    });
    EXPECT_EQ(matches, 1) << expected << "\nerrors:\n" << ::testing::PrintToString(errors);
  }
  // Nothing else: a mistake reported once, no knock-on errors (references to objects whose
  // template failed stay quiet).
  EXPECT_EQ(errors.size(), std::size(kBrokenSceneErrors)) << ::testing::PrintToString(errors);

  // The rest is built and runs.
  ASSERT_EQ(scene.Roots().size(), 16u);
  const TestMover* a = Root(scene, "A").GetComponent<TestMover>();
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->speed, 4.0f);
  const TestMover* b = Root(scene, "B").GetComponent<TestMover>();
  ASSERT_NE(b, nullptr);
  // The text found where a number was expected is refused, and the field stays at its default of
  // 0.
  EXPECT_FLOAT_EQ(b->speed, 0.0f);
  // The reference that could not be resolved keeps its slot as a null entry. Dropping it would
  // shift the later waypoints to other indices.
  ASSERT_EQ(b->waypoints.size(), 2u);
  EXPECT_EQ(b->waypoints[0].Get(), &Root(scene, "A"));
  EXPECT_EQ(b->waypoints[1].Get(), nullptr);
  // An unknown key costs only itself: the config asset is still loaded and assigned, with its
  // title read.
  EXPECT_EQ(Root(scene, "BadAsset").GetComponent<TestMover>()->config->title, "kept");
  // The refused "nope" override of objects[8] leaves the template instance standing, with its
  // Barrel child and the mover on it.
  EXPECT_FLOAT_EQ(Child(*scene.Roots()[8], "Barrel").GetComponent<TestMover>()->speed, 2.0f);
  EXPECT_EQ(scene.Roots()[2]->name, "c");  // a placeholder where the template failed
  // Running a few frames shows that null references and placeholders do not stop the scene from
  // updating.
  for (int i = 0; i < 3; ++i) engine.Frame();
}

// Numbers beyond the float's range would enter the scene as infinities: each is refused with
// its place, the field keeps its default and the rest of the object is built.
TEST_F(LoadErrorsTest, NumbersBeyondAFloatAreRefusedWhereTheyAreWritten) {
  // The largest float is about 3.4e38, so 4e+38 and -3.5e+38 lie just beyond it. All these numbers
  // fit a double, so the JSON itself parses and the refusal comes from the field being read. For
  // lists the message adds the index of the bad element; for a single number such as speed it does
  // not.
  const ExpectedError expected[] = {
      {"scenes/out_of_range.json", "objects[0].transform.position", "number out of range for a float at [0]: 1e+39"},
      {"scenes/out_of_range.json", "objects[1].transform.rotation", "number out of range for a float at [1]: -1e+300"},
      {"scenes/out_of_range.json", "objects[2].transform.scale", "number out of range for a float at [2]: 4e+38"},
      {"scenes/out_of_range.json", "objects[3].components[0].speed", "number out of range for a float: 1e+300"},
      {"scenes/out_of_range.json", "objects[3].components[0].direction", "out of range for a float at [1]: -3.5e+38"},
      {"scenes/out_of_range.json", "objects[3].components[0].spin", "number out of range for a float at [3]: 1e+40"},
      {"scenes/out_of_range.json", "objects[3].components[0].color", "number out of range for a float at [0]: 1e+39"},
  };
  Scene& scene = Load("scenes/out_of_range.json");
  const std::vector<std::string> errors = ErrorLines();
  for (const ExpectedError& e : expected) {
    const auto matches = std::count_if(errors.begin(), errors.end(), [&](const std::string& line) {
      return line.starts_with(Prefix(e)) && line.find(e.fragment) != std::string::npos;
    });
    EXPECT_EQ(matches, 1) << e << "\nerrors:\n" << ::testing::PrintToString(errors);
  }
  // An equal total shows that one bad number is not reported a second time, for example by the
  // object that holds it.
  EXPECT_EQ(errors.size(), std::size(expected)) << ::testing::PrintToString(errors);

  ASSERT_EQ(scene.Roots().size(), 4u);
  // One bad coordinate rejects the whole vector: the position is expected at its default, not with
  // the remaining coordinates filled in.
  EXPECT_EQ(Root(scene, "Far").GetTransform().LocalPosition(), glm::vec3(0.0f));
  // The glm constructor takes w first, so this is the identity rotation.
  EXPECT_EQ(Root(scene, "Spun").GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(Root(scene, "Huge").GetTransform().LocalScale(), glm::vec3(1.0f));
  const TestMover* fast = Root(scene, "Fast").GetComponent<TestMover>();
  ASSERT_NE(fast, nullptr);
  // Exact comparison is right here, as the default must be untouched and not merely close. Several
  // refused fields on one component do not keep the others from being read.
  EXPECT_EQ(fast->speed, 0.0f);
  EXPECT_EQ(fast->direction, glm::vec3(0.0f));
  EXPECT_EQ(fast->spin, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(fast->count, 3) << "the other fields are read";
  engine.Frame();
}

// A scene path that cannot be loaded and the error it must give.
struct UnreadableScene {
  const char* path;
  const char* error;  // the whole error line
};

// Names a failing case by its path; without it GoogleTest would print the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const UnreadableScene& s) { return out << s.path; }

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added. TestWithParam would bring in that base a second time.
class UnreadableSceneTest : public AssetsFixture, public ::testing::WithParamInterface<UnreadableScene> {};

// A failed load returns false but still leaves an active scene, so the engine can go on with
// frames. The checks on that scene come after the null check because they dereference it.
TEST_P(UnreadableSceneTest, LeavesAnEmptyRunningSceneAndOneError) {
  EXPECT_FALSE(engine.Scenes().LoadSceneNow(GetParam().path));
  ASSERT_NE(engine.ActiveScene(), nullptr);
  EXPECT_TRUE(engine.ActiveScene()->IsRunning());
  EXPECT_TRUE(engine.ActiveScene()->Roots().empty());
  const auto errors = ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  // Only the start is compared, since the JSON library adds its own details after "syntax error".
  // A line shorter than expected fails the comparison, because substr stops at its end.
  EXPECT_EQ(errors[0].substr(0, std::string(GetParam().error).size()), GetParam().error);
  engine.Frame();
}

// The cases fail at different stages: the JSON syntax, the type of the root value, a file that
// does not exist, and the form of the path. The number 1e999 is too large even for a double, so
// the parser refuses the whole file, unlike the float overflows above, which cost one field each.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSceneTest,
    ::testing::Values(
        UnreadableScene{"scenes/not_json.json", "scenes/not_json.json: invalid JSON at line 4, column 18: syntax error"},
        UnreadableScene{"scenes/not_object.json",
                        "scenes/not_object.json: expected an object with \"name\" and \"objects\", found a list"},
        UnreadableScene{"scenes/nowhere.json", "scenes/nowhere.json: cannot load: no such file"},
        UnreadableScene{"scenes/overflow.json",
                        "scenes/overflow.json: invalid JSON: number overflow parsing '1e999'"},
        UnreadableScene{"../data/scenes/basic.json",
                        "../data/scenes/basic.json: cannot load: the path leaves the assets folder"},
        UnreadableScene{"/etc/passwd", "/etc/passwd: cannot load: the path is absolute"}));

}  // namespace
}  // namespace airlift::asset_test
