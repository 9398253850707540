/*
 * Runs the scene editing command in process on a small assets folder and checks the printed diff,
 * the error texts and the exact text left on disk. Each test gives its command line as a list of
 * arguments; the fixture adds a data folder, parses the list, hands the options to the editor and
 * keeps both output streams for the checks. Two components registered here supply the methods to
 * call, and their Describe functions decide which fields and methods the editor can name.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_options.h"
#include "app/scene_edit.h"
#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/physics/hinge_joint.h"
#include "engine/reflect/type_registry.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

namespace fs = std::filesystem;

// A field kind that can be read but not written back.
struct Cable {
  float length = 1.0f;
};

}  // namespace

// Offers Read and Copy but nothing that writes, which is why the editor prints its note that
// Crane.cable cannot be written back. The specialisation sits outside the unnamed namespace
// because it has to be declared in a namespace that encloses the primary template, and before
// Crane describes its cable field.
template <>
struct FieldCodec<Cable> {
  static bool Read(const nlohmann::json& v, Cable& out, FieldReader& r) {
    // In JSON a cable is a bare number, its length, so reading is left to the float codec.
    return FieldCodec<float>::Read(v, out.length, r);
  }
  // The remap argument goes unused: a cable holds no reference to another object.
  static void Copy(Cable& dst, const Cable& src, const RefRemap&) { dst = src; }
};

namespace {

// Editor actions of a level object.
class Crane : public Behaviour {
 public:
  // The yard template leaves this out, so its crane starts at 4 and one Extend makes it 8; the
  // level's own crane is given 3 and goes to 6.
  float reach = 4.0f;
  int turns = 0;
  std::vector<glm::vec3> stops;
  Cable cable;

  // Changes two fields at once, so a single call shows up as two lines in the diff.
  void Extend() {
    reach *= 2.0f;
    ++turns;
  }
  // Takes the local position, so the level's crane at [0, 2, 0] records exactly that as its first
  // stop.
  void RecordStop() { stops.push_back(GetTransform().LocalPosition()); }
  // Moves the transform and touches no field. On a part that comes from a template such a change
  // cannot be saved, which the error cases use.
  void Lift() { GetTransform().SetLocalPosition(GetTransform().LocalPosition() + glm::vec3(0, 1, 0)); }
  // Called after a successful Extend in the error cases, to show that a throwing action also
  // discards what earlier calls changed.
  void Jam() { throw std::runtime_error("the crane is jammed"); }

  // The order matters: the expected error texts list the fields and the callable methods in the
  // order given here.
  static void Describe(TypeBuilder<Crane>& t) {
    t.Base<Behaviour>()
        .Field("reach", &Crane::reach)
        .Field("turns", &Crane::turns)
        .Field("stops", &Crane::stops)
        .Field("cable", &Crane::cable)
        .Method("Extend", &Crane::Extend)
        .Method("RecordStop", &Crane::RecordStop)
        .Method("Lift", &Crane::Lift)
        .Method("Jam", &Crane::Jam);
  }
};
// The string is the name that "type" in the scene files and the part before the dot in --call
// refer to.
const TypeRegistration<Crane> registration("Crane");

// An editor action on a hinge beside it.
class Rigger : public Behaviour {
 public:
  // Expects a HingeJoint on the same object, as both scenes that use it provide. The limits are
  // taken by reference so that the changes land in the joint itself.
  void Widen() {
    JointLimits& limits = Owner().GetComponent<HingeJoint>()->limits;
    limits.max += 15.0f;
    // For a joint that never set a bounciness this equals the default and is left out of the saved
    // limits; for the door's 0.5 it is a real change and must be written.
    limits.bounciness = 0.0f;
  }
  static void Describe(TypeBuilder<Rigger>& t) { t.Base<Behaviour>().Method("Widen", &Rigger::Widen); }
};
const TypeRegistration<Rigger> riggerRegistration("Rigger");

// The comments and the uneven layout are part of the test: a save has to keep them and touch only
// the changed values.
const char* const kLevel = R"(// Level 7: two cranes.
{
  "name": "Level 7",
  "objects": [
    { "id": "crane", "name": "Crane",
      "transform": { "position": [0, 2, 0] },
      // Reach in metres.
      "components": [ { "type": "Crane", "reach": 3 } ] },
    { "id": "yard", "template": "templates/yard.json" }
  ]
}
)";

// The gantry has no id of its own, so calls reach it by name below the object that uses the
// template: yard/Gantry.
const char* const kYard = R"({ "name": "Yard",
  "children": [ { "name": "Gantry", "components": [ { "type": "Crane" } ] } ] }
)";

// An assets folder of its own with a level and a template, and `airlift --edit` run on it.
class SceneEditTest : public ::testing::Test {
 protected:
  SceneEditTest() {
    fs::create_directories(Assets() / "scenes");
    fs::create_directories(Assets() / "templates");
    Write("scenes/build.json", R"(["scenes/level_07.json"])");
    Write("scenes/level_07.json", kLevel);
    Write("templates/yard.json", kYard);
  }

  fs::path Assets() const { return folder.Path() / "assets"; }
  void Write(const std::string& path, const std::string& text) { std::ofstream(Assets() / path) << text; }
  std::string Read(const std::string& path) const {
    std::ifstream in(Assets() / path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs the command line `args` the way main() does; `out` and `err` hold what it printed.
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> full = args;
    full.insert(full.end(), {"--data-dir", (folder.Path() / "data").string()});
    const ParsedOptions parsed = ParseAppOptions(full);
    // The cases here are about errors of the edit itself, so the command line must always parse.
    EXPECT_EQ(parsed.error, "");
    std::ostringstream o, e;
    const int status = RunSceneEdit(parsed.options, o, e, Assets());
    // Both texts are replaced on each run, so they have to be checked before the next one.
    out = o.str();
    err = e.str();
    return status;
  }

  LogCapture log;
  testing::TempFolder folder;
  std::string out;
  std::string err;
};

TEST_F(SceneEditTest, ShowsThenSavesOnlyTheChangedValuesAndASecondRunFindsNoChange) {
  const std::vector<std::string> edit = {"--edit", "scenes/level_07.json",   "--call", "crane:Crane.Extend",
                                         "--call", "crane:Crane.RecordStop", "--call", "yard/Gantry:Crane.Extend"};
  // Shared by the dry run and the save, which must report the same changes. The value on the left
  // is marked (default) where the scene leaves the field out and (template) where it comes from
  // the template; reach 3 is in the scene itself and has no mark.
  const std::string diff =
      "--- scenes/level_07.json\n"
      "+++ scenes/level_07.json\n"
      "  objects[0].components[0].reach: 3 -> 6\n"
      "  objects[0].components[0].turns: 0 (default) -> 1\n"
      "  objects[0].components[0].stops: [] (default) -> [[0, 2, 0]]\n"
      "  objects[1].set[\"Gantry/Crane.reach\"]: 4 (template) -> 8\n"
      "  objects[1].set[\"Gantry/Crane.turns\"]: 0 (template) -> 1\n";

  ASSERT_EQ(Run(edit), 0) << err;
  EXPECT_EQ(out, "note: Crane.cable cannot be written back; changes to them are not saved\n" + diff +
                     "5 values changed; not written (add --save to write them)\n");
  EXPECT_EQ(Read("scenes/level_07.json"), kLevel);

  std::vector<std::string> save = edit;
  save.push_back("--save");
  // Set explicitly so that the later check of the file's mode does not depend on the umask of
  // whoever runs the test.
  fs::permissions(Assets() / "scenes/level_07.json", fs::perms(0644));
  ASSERT_EQ(Run(save), 0) << err;
  // Cutting at the first "---" drops the note about the cable, which is printed ahead of the diff.
  EXPECT_EQ(out.substr(out.find("---")), diff + "5 values changed; written to scenes/level_07.json\n");
  EXPECT_EQ(Read("scenes/level_07.json"), R"(// Level 7: two cranes.
{
  "name": "Level 7",
  "objects": [
    { "id": "crane", "name": "Crane",
      "transform": { "position": [0, 2, 0] },
      // Reach in metres.
      "components": [ { "type": "Crane", "reach": 6, "turns": 1, "stops": [[0, 2, 0]] } ] },
    { "id": "yard", "template": "templates/yard.json", "set": { "Gantry/Crane.reach": 8, "Gantry/Crane.turns": 1 } }
  ]
}
)");
  EXPECT_EQ(fs::status(Assets() / "scenes/level_07.json").permissions(), fs::perms(0644));
  EXPECT_EQ(testing::TempFolder::Names(Assets() / "scenes"),
            (std::set<std::string>{"build.json", "level_07.json"}));  // no check file left

  const std::string saved = Read("scenes/level_07.json");
  // Saving without any call must find nothing to write, which shows that the values just saved
  // read back as they were.
  ASSERT_EQ(Run({"--edit", "scenes/level_07.json", "--save"}), 0) << err;
  EXPECT_EQ(out, "scenes/level_07.json: no change\n");
  EXPECT_EQ(Read("scenes/level_07.json"), saved);
  // The same call again changes values again: the saved file is what it starts from.
  ASSERT_EQ(Run({"--edit", (Assets() / "scenes/level_07.json").string(), "--call", "crane:Crane.Extend"}), 0) << err;
  // Given by its full path this time, the same scene is found again, and reach doubles from the
  // saved 6.
  EXPECT_NE(out.find("  objects[0].components[0].reach: 6 -> 12\n"), std::string::npos) << out;
}

TEST_F(SceneEditTest, AnActionOnAJointSavesItsLimits) {
  // The same two components are placed once in a template and once directly in the scene, to cover
  // both ways a change is stored: under "set" for the door, in the component itself for the gate.
  Write("templates/door.json", R"({ "name": "Door", "children": [ { "name": "Hinge", "components": [
    { "type": "HingeJoint", "limits": { "min": -10, "max": 10, "bounciness": 0.5 } }, { "type": "Rigger" } ] } ] })");
  Write("scenes/gates.json", R"({ "objects": [
  { "id": "gate",
    "components": [ { "type": "HingeJoint", "limits": { "min": -30, "max": 30 } }, { "type": "Rigger" } ] },
  { "id": "door",
    "template": "templates/door.json" }
] }
)");
  ASSERT_EQ(Run({"--edit", "scenes/gates.json", "--call", "gate:Rigger.Widen", "--call", "door/Hinge:Rigger.Widen",
                 "--save"}),
            0)
      << err;
  // A new component leaves out what it has by default; "set" is read over the template's,
  // so there every member is written.
  EXPECT_EQ(out,
            "--- scenes/gates.json\n+++ scenes/gates.json\n"
            "  objects[0].components[0].limits: { \"min\": -30, \"max\": 30 } -> { \"max\": 45, \"min\": -30 }\n"
            "  objects[1].set[\"Hinge/HingeJoint.limits\"]: { \"bounciness\": 0.5, \"max\": 10, \"min\": -10 } "
            "(template) -> { \"bounciness\": 0, \"max\": 25, \"min\": -10 }\n"
            "2 values changed; written to scenes/gates.json\n");
  // Members of a rewritten value come out sorted by name, so max now stands before min, although
  // the scene had them the other way round.
  EXPECT_EQ(Read("scenes/gates.json"), R"({ "objects": [
  { "id": "gate",
    "components": [ { "type": "HingeJoint", "limits": { "max": 45, "min": -30 } }, { "type": "Rigger" } ] },
  { "id": "door",
    "template": "templates/door.json", "set": { "Hinge/HingeJoint.limits": { "bounciness": 0, "max": 25, "min": -10 } } }
] }
)");
  ASSERT_EQ(Run({"--edit", "scenes/gates.json"}), 0) << err;
  EXPECT_EQ(out, "scenes/gates.json: no change\n");
}

TEST_F(SceneEditTest, ErrorsNameWhatAndWhereAndWriteNothing) {
  // The misspelt field makes the scene load with an error, which must stop the edit even though no
  // call was asked for.
  Write("scenes/broken.json", R"({ "objects": [ { "id": "a", "components": [ { "type": "Crane", "reech": 1 } ] } ] })");
  // Each case pairs a command line with the complete error output it must give, so any change of
  // wording has to be made here too.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--edit", "scenes/level_07.json", "--call", "ghost:Crane.Extend"},
       "airlift: --call 'ghost:Crane.Extend': no object has the id 'ghost'\n"},
      {{"--edit", "scenes/level_07.json", "--call", "crane/Hook:Crane.Extend"},
       "airlift: --call 'crane/Hook:Crane.Extend': 'crane' has no child 'Hook'\n"},
      {{"--edit", "scenes/level_07.json", "--call", "crane:Winch.Extend"},
       "airlift: --call 'crane:Winch.Extend': unknown component type 'Winch'\n"},
      {{"--edit", "scenes/level_07.json", "--call", "yard:Crane.Extend"},
       "airlift: --call 'yard:Crane.Extend': 'yard' has no Crane component\n"},
      {{"--edit", "scenes/level_07.json", "--call", "crane:Crane.Fly"},
       "airlift: --call 'crane:Crane.Fly': Crane has no callable method 'Fly' (callable: Extend, RecordStop, Lift, "
       "Jam)\n"},
      {{"--edit", "scenes/level_07.json", "--call", "crane:Crane.Extend", "--call", "crane:Crane.Jam", "--save"},
       "airlift: --call 'crane:Crane.Jam': failed: the crane is jammed (nothing was written)\n"},
      {{"--edit", "scenes/level_07.json", "--call", "yard/Gantry:Crane.Lift", "--save"},
       "airlift: scenes/level_07.json: cannot write yard/Gantry: transform.position: part of the template of 'yard': "
       "a scene overrides only the fields of such parts (\"set\"), not their transform or activation\n"
       "airlift: scenes/level_07.json: nothing was written\n"},
      {{"--edit", "scenes/broken.json"},
       "airlift: scenes/broken.json: objects[0].components[0].reech: Crane has no field 'reech' (fields: reach, "
       "turns, stops, cable)\n"
       "airlift: --edit: scenes/broken.json has load errors; fix them first (nothing was changed)\n"},
      {{"--edit", "scenes/missing.json"}, "airlift: --edit: cannot load 'scenes/missing.json': no such file\n"},
      {{"--edit", "../outside.json"},
       "airlift: --edit: cannot load '../outside.json': the path leaves the assets folder ('..')\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(Run(c.args), 1);
    EXPECT_EQ(err, c.error);
    // Checked after every case, including those with --save whose first call had already succeeded
    // in memory.
    EXPECT_EQ(Read("scenes/level_07.json"), kLevel);
  }
}

TEST_F(SceneEditTest, AFailedSaveLeavesTheSceneAsItWas) {
  // A folder where the check file would go: the write is refused whoever runs the test.
  fs::create_directory(Assets() / "scenes/level_07.json.tmp-verify");
  EXPECT_EQ(Run({"--edit", "scenes/level_07.json", "--call", "crane:Crane.Extend", "--save"}), 1);
  // Finding the text at position 0 makes this a test of the beginning only; the rest of the
  // message is left open.
  EXPECT_EQ(err.rfind("airlift: --save: cannot replace '", 0), 0u) << err;
  EXPECT_EQ(Read("scenes/level_07.json"), kLevel);
  // The folder made above is the sole extra entry, so the failed save left nothing of its own
  // behind.
  EXPECT_EQ(testing::TempFolder::Names(Assets() / "scenes"),
            (std::set<std::string>{"build.json", "level_07.json", "level_07.json.tmp-verify"}));
}

}  // namespace
}  // namespace airlift
