/*
 * Checks the round trip from a loaded scene back to its file: values changed in memory are written
 * into the original text, with comments and layout kept. The fixture's Load writes a text to disk,
 * loads it into a new scene and captures that state in a SceneWriter. Tests then change fields,
 * call Rewrite for the new text with its changes, notes and problems, and often load that text
 * again to compare the two scenes through Mismatches. Capture has to come before the edits, since
 * a change is a difference from the captured state.
 */
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/assets/scene_writer.h"
#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/reflect/type_registry.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

// A component whose editor actions change a few of its fields.
class EditProbe : public Behaviour {
 public:
  // These initial values are what a key omitted from the file stands for, and they return as "1
  // (default)" and "0 (default)" in the expected changes.
  float speed = 1.0f;
  int count = 0;
  Color tint;
  std::vector<glm::vec3> poses;
  Ref<SceneObject> target;
  Ref<EditProbe> partner;
  // A field that accepts every kind of component, so an object's path alone does not say which
  // component is meant.
  Ref<Component> anything;

  // Changes two fields at once, so that one call can cover a key the file holds and one it omits:
  // on "probe" speed goes from 2 to 3.5 and count from 0 to 1. These speeds are exact in a float,
  // which keeps the written numbers short.
  void Tune() {
    speed += 1.5f;
    ++count;
  }
  // Grows a list from the current position, so the result depends on whether Move ran before it:
  // the main test records [1, 2, 3] first and moves afterwards.
  void Record() { poses.push_back(GetTransform().LocalPosition()); }
  void Move() { GetTransform().SetLocalPosition(GetTransform().LocalPosition() + glm::vec3(1, 0, 0)); }

  // The names given here are the keys used in the JSON. In the expected texts, newly added keys
  // appear in this same order, so reordering the fields would change those texts.
  static void Describe(TypeBuilder<EditProbe>& t) {
    t.Base<Behaviour>()
        .Field("speed", &EditProbe::speed)
        .Field("count", &EditProbe::count)
        .Field("tint", &EditProbe::tint)
        .Field("poses", &EditProbe::poses)
        .Field("target", &EditProbe::target)
        .Field("partner", &EditProbe::partner)
        .Field("anything", &EditProbe::anything)
        .Method("Tune", &EditProbe::Tune)
        .Method("Record", &EditProbe::Record)
        .Method("Move", &EditProbe::Move);
  }
};
// Registers the type during static initialisation, before a test loads JSON that names
// "EditProbe".
const TypeRegistration<EditProbe> registration("EditProbe");

// The root's count of 4 differs from the field's default of 0, so a test can tell a template value
// from a default. The probe on Arm sets nothing and has the defaults.
const char* const kRig = R"({ "name": "Rig", "components": [ { "type": "EditProbe", "count": 4 } ],
  "children": [ { "name": "Arm", "components": [ { "type": "EditProbe" } ] } ] }
)";

// Three styles in one file: members sharing lines with comments, a template instance with a "set",
// and a component with one key a line. Several fields and one transform are left out so that edits
// have to add keys as well as replace values.
const char* const kScene = R"(// A scene for the editor tests: comments and layout must survive a rewrite.
{
  "name": "Edit",
  "objects": [
    /* the probe */
    { "id": "probe", "name": "Probe",
      "transform": { "position": [1, 2, 3] },
      "components": [
        { "type": "EditProbe", "speed": 2, // metres per second
          "tint": "#00ff00" }
      ],
      "children": [ { "name": "Tip" } ] },
    { "id": "rig", "template": "templates/rig.json",
      "set": { "Arm/EditProbe.speed": 1 } },
    {
      "id": "plain",
      "components": [
        {
          "type": "EditProbe"
        }
      ]
    }
  ]
}
)";

// The scene files in a folder of their own, loaded into scenes that never run.
class SceneWriterTest : public ::testing::Test {
 protected:
  // The subfolders must exist before the first Write, because opening an output stream does not
  // create folders.
  SceneWriterTest() : assets(folder.Path()) {
    std::filesystem::create_directories(folder.Path() / "scenes");
    std::filesystem::create_directories(folder.Path() / "templates");
    Write("templates/rig.json", kRig);
  }

  // The stream is a temporary, so the text is flushed and the file closed by the end of the
  // statement, before a loader opens it. An existing file is overwritten.
  void Write(const std::string& path, const std::string& text) { std::ofstream(folder.Path() / path) << text; }

  // Loads `text` as scenes/edit.json and captures it; fails the test on any error.
  std::unique_ptr<SceneWriter> Load(const std::string& text) {
    Write("scenes/edit.json", text);
    // Earlier scenes stay in the list, because tests go on using the first writer and its objects
    // after a second Load.
    scenes.push_back(std::make_unique<Scene>(engine, "edit", "scenes/edit.json"));
    const SceneLoadResult result = assets.LoadScene("scenes/edit.json", *scenes.back());
    EXPECT_TRUE(result.Ok()) << result.Text();
    std::string error;
    auto writer = SceneWriter::Capture(assets, "scenes/edit.json", text, *scenes.back(), error);
    // The fatal ASSERT macros need a function returning void, so a failure here is only recorded
    // and the null writer returned. That is why callers check the writer before using it.
    EXPECT_TRUE(writer) << error;
    return writer;
  }

  // Throws when the path does not resolve, which GoogleTest reports as a failure of that test, so
  // callers can use the reference directly.
  SceneObject& Find(const SceneWriter& writer, const std::string& path) {
    std::string error;
    SceneObject* object = writer.FindObject(path, error);
    if (!object) throw std::runtime_error(error);
    return *object;
  }
  // Gives the object's first EditProbe. The object must have one, as the pointer is not checked;
  // tests reach a second probe through GetComponents.
  EditProbe& Probe(const SceneWriter& writer, const std::string& path) {
    return *Find(writer, path).GetComponent<EditProbe>();
  }

  // Declaration order matters: the folder must exist before the database takes its path.
  // Destruction runs in reverse, so the scenes go before the engine they were created with, and
  // the folder goes last.
  testing::TempFolder folder;
  AssetDatabase assets;
  Engine engine;
  std::vector<std::unique_ptr<Scene>> scenes;
};

TEST_F(SceneWriterTest, RewritesOnlyTheChangedValuesAndTheResultLoadsWithThem) {
  auto writer = Load(kScene);
  ASSERT_TRUE(writer);
  Probe(*writer, "probe").Tune();    // a value written in the file, one omitted
  Probe(*writer, "probe").Record();  // a list, omitted
  Probe(*writer, "probe").Move();    // a transform value
  Probe(*writer, "rig/Arm").Tune();  // a part of a template instance: its "set"
  Probe(*writer, "rig").Move();      // the instance's own transform, which the file omits
  Probe(*writer, "plain").Tune();    // keys added to a component written one key a line

  // Rewrite only returns the text; the file on disk changes when the test passes that text to
  // Load.
  const SceneRewrite rewrite = writer->Rewrite();
  EXPECT_TRUE(rewrite.problems.empty()) << ::testing::PrintToString(rewrite.problems);
  // Edits to the template's child land in the instance's "set" under keys such as
  // "Arm/EditProbe.count", while the instance's own transform becomes a new "transform" member.
  // Added keys follow the layout around them: on the same line for the first probe, on lines of
  // their own for "plain".
  EXPECT_EQ(rewrite.text, R"(// A scene for the editor tests: comments and layout must survive a rewrite.
{
  "name": "Edit",
  "objects": [
    /* the probe */
    { "id": "probe", "name": "Probe",
      "transform": { "position": [2, 2, 3] },
      "components": [
        { "type": "EditProbe", "speed": 3.5, // metres per second
          "tint": "#00ff00", "count": 1, "poses": [[1, 2, 3]] }
      ],
      "children": [ { "name": "Tip" } ] },
    { "id": "rig", "template": "templates/rig.json",
      "set": { "Arm/EditProbe.speed": 2.5, "Arm/EditProbe.count": 1 }, "transform": { "position": [1, 0, 0] } },
    {
      "id": "plain",
      "components": [
        {
          "type": "EditProbe",
          "speed": 2.5,
          "count": 1
        }
      ]
    }
  ]
}
)");
  std::vector<std::string> lines;
  for (const SceneChange& c : rewrite.changes) lines.push_back(c.where + ": " + c.before + " -> " + c.after);
  // The order is by object in the file and not by time of edit: the rig's transform comes before
  // its "set" entries although Arm was tuned first. A previous value marked "(default)" or
  // "(template)" was not written in the file and shows where it came from.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "objects[0].transform.position: [1, 2, 3] -> [2, 2, 3]",
                       "objects[0].components[0].speed: 2 -> 3.5",
                       "objects[0].components[0].count: 0 (default) -> 1",
                       "objects[0].components[0].poses: [] (default) -> [[1, 2, 3]]",
                       "objects[1].transform.position: [0, 0, 0] (template) -> [1, 0, 0]",
                       "objects[1].set[\"Arm/EditProbe.speed\"]: 1 -> 2.5",
                       "objects[1].set[\"Arm/EditProbe.count\"]: 0 (template) -> 1",
                       "objects[2].components[0].speed: 1 (default) -> 2.5",
                       "objects[2].components[0].count: 0 (default) -> 1",
                   }));

  // Overwrites scenes/edit.json and loads it into a second scene, so the edited scene can be
  // compared with what the new file really gives.
  auto reloaded = Load(rewrite.text);
  ASSERT_TRUE(reloaded);
  EXPECT_TRUE(writer->Mismatches(*reloaded).empty()) << ::testing::PrintToString(writer->Mismatches(*reloaded));
  const EditProbe& probe = Probe(*reloaded, "probe");
  EXPECT_FLOAT_EQ(probe.speed, 3.5f);
  EXPECT_EQ(probe.poses, (std::vector<glm::vec3>{{1, 2, 3}}));
  EXPECT_EQ(Find(*reloaded, "probe").GetTransform().LocalPosition(), glm::vec3(2, 2, 3));
  EXPECT_EQ(Probe(*reloaded, "rig/Arm").count, 1);
  EXPECT_EQ(Probe(*reloaded, "rig").count, 4);  // the template's, untouched
  EXPECT_EQ(Find(*reloaded, "rig").GetTransform().LocalPosition(), glm::vec3(1, 0, 0));
  // Nothing changed since that load: nothing to write.
  const SceneRewrite again = reloaded->Rewrite();
  EXPECT_TRUE(again.changes.empty());
  EXPECT_EQ(again.text, rewrite.text);
}

TEST_F(SceneWriterTest, AChangeTurnedBackAndAnUntouchedSceneWriteNothing) {
  auto writer = Load(kScene);
  ASSERT_TRUE(writer);
  // An untouched scene gives no changes. The same writer is used again below, so calling Rewrite
  // does not use it up.
  EXPECT_TRUE(writer->Rewrite().changes.empty());
  EditProbe& probe = Probe(*writer, "probe");
  probe.speed = 7.0f;
  // Back to the value in the file. Changes are found by comparing values at the time of Rewrite,
  // so the visit to 7 leaves no trace.
  probe.speed = 2.0f;
  const SceneRewrite rewrite = writer->Rewrite();
  EXPECT_TRUE(rewrite.changes.empty());
  EXPECT_EQ(rewrite.text, kScene);
}

TEST_F(SceneWriterTest, ReferencesAreWrittenByIdAndPathAsTheLoaderReadsThem) {
  auto writer = Load(R"({ "objects": [
  { "id": "a", "components": [ { "type": "EditProbe" }, { "type": "EditProbe" } ],
    "children": [ { "name": "Hips", "children": [ { "name": "Hand" } ] } ] },
  { "id": "rig", "template": "templates/rig.json" }
] })");
  ASSERT_TRUE(writer);
  SceneObject& a = Find(*writer, "a");
  EditProbe& probe = *a.GetComponent<EditProbe>();
  probe.target = &Find(*writer, "a/Hips/Hand");
  // The field's type already says which component is meant, so "rig/Arm" is enough without a type
  // name.
  probe.partner = &Probe(*writer, "rig/Arm");
  // A bare "rig" would load as the Transform here, so the writer has to add the type and give
  // "rig:EditProbe".
  probe.anything = &Probe(*writer, "rig");  // the field's look-up finds the Transform first
  a.GetComponents<EditProbe>()[1]->target = &Find(*writer, "rig");
  const SceneRewrite rewrite = writer->Rewrite();
  EXPECT_TRUE(rewrite.problems.empty()) << ::testing::PrintToString(rewrite.problems);
  // The two raw strings join into one fragment. It spans both components, which also proves that
  // the second probe's target went to the second entry.
  EXPECT_NE(rewrite.text.find(R"({ "type": "EditProbe", "target": "a/Hips/Hand", "partner": "rig/Arm", )"
                              R"("anything": "rig:EditProbe" }, { "type": "EditProbe", "target": "rig" })"),
            std::string::npos)
      << rewrite.text;

  auto reloaded = Load(rewrite.text);
  ASSERT_TRUE(reloaded);
  EXPECT_TRUE(writer->Mismatches(*reloaded).empty()) << ::testing::PrintToString(writer->Mismatches(*reloaded));
  const EditProbe& read = *Find(*reloaded, "a").GetComponent<EditProbe>();
  // Compared with objects of the reloaded scene: a reference must lead to that scene's own copy,
  // not to the one it was written from.
  EXPECT_EQ(read.partner.Get(), &Probe(*reloaded, "rig/Arm"));
  EXPECT_EQ(read.anything.Get(), &Probe(*reloaded, "rig"));
}

TEST_F(SceneWriterTest, ChangesTheFileCannotHoldAreProblemsNamingTheObject) {
  auto writer = Load(R"({ "objects": [
  { "id": "a", "components": [ { "type": "EditProbe" }, { "type": "EditProbe" } ],
    "children": [ { "name": "Tip" }, { "name": "Tip" } ] },
  { "name": "Loose", "components": [ { "type": "EditProbe" } ] },
  { "id": "rig", "template": "templates/rig.json" }
] })");
  ASSERT_TRUE(writer);
  SceneObject& a = Find(*writer, "a");
  a.GetComponent<EditProbe>()->target = a.Children()[1].get();  // "a/Tip" names the first
  // A reference with a type finds the first such component, so the second probe on one object
  // cannot be expressed. The opposite direction on the next line can, and it counts as a change.
  a.GetComponent<EditProbe>()->partner = a.GetComponents<EditProbe>()[1];
  a.GetComponents<EditProbe>()[1]->partner = a.GetComponent<EditProbe>();
  Probe(*writer, "rig/Arm").Move();  // a template's child keeps the template's transform
  // Reached by index because "Loose" has no id to look up. Its speed can still be written, as the
  // component has its own entry in the file.
  scenes.back()->Roots()[1]->GetComponent<EditProbe>()->speed = 5.0f;  // fine: its own definition
  a.GetComponent<EditProbe>()->count = 3;                              // fine
  a.CreateChild("Extra");  // the file keeps its own children: a note, not a problem
  const SceneRewrite rewrite = writer->Rewrite();
  EXPECT_EQ(rewrite.notes,
            (std::vector<std::string>{"a: components or children were added or removed; the file keeps its own"}));
  // Fatal on purpose, since the lines below index into the list.
  ASSERT_EQ(rewrite.problems.size(), 3u) << ::testing::PrintToString(rewrite.problems);
  EXPECT_EQ(rewrite.problems[0],
            "a: EditProbe.target: 'a/Tip' names another object first (two children share a name on the way)");
  EXPECT_EQ(rewrite.problems[1],
            "a: EditProbe.partner: the reference names a second EditProbe of 'a', which a reference cannot name");
  EXPECT_NE(rewrite.problems[2].find("rig/Arm: transform.position: part of the template of 'rig'"), std::string::npos)
      << rewrite.problems[2];
  // Problems do not hold back the other edits: the three that cannot be written are left out and
  // the rest are still reported as changes.
  EXPECT_EQ(rewrite.changes.size(), 3u);  // count, the loose probe's speed, and the second probe's partner
}

TEST_F(SceneWriterTest, AFileThatDoesNotHoldTheEditIsReportedAsMismatches) {
  auto writer = Load(kScene);
  ASSERT_TRUE(writer);
  Probe(*writer, "rig/Arm").Tune();
  auto stale = Load(kScene);  // as if the rewrite had been lost
  ASSERT_TRUE(stale);
  // Tune raised the speed from the file's 1 to 2.5 and the count from 0 to 1. Each differing field
  // gives its own line, naming the object, the field and both values.
  EXPECT_EQ(writer->Mismatches(*stale),
            (std::vector<std::string>{"rig/Arm: EditProbe.speed: the scene holds 2.5, the file 1",
                                      "rig/Arm: EditProbe.count: the scene holds 1, the file 0"}));
  auto other = Load(R"({ "objects": [] })");
  ASSERT_TRUE(other);
  // When the objects themselves do not correspond, one message replaces the comparison field by
  // field.
  EXPECT_EQ(writer->Mismatches(*other), (std::vector<std::string>{"the rewritten file describes another scene"}));
}

TEST_F(SceneWriterTest, ObjectPathsResolveAsReferencesDo) {
  auto writer = Load(kScene);
  ASSERT_TRUE(writer);
  std::string error;
  EXPECT_EQ(writer->FindObject("probe/Tip", error), Find(*writer, "probe").Children()[0].get());
  // A failed look-up returns null and gives the reason in the error: first an unknown id, then a
  // known id whose child is missing.
  EXPECT_EQ(writer->FindObject("nobody", error), nullptr);
  EXPECT_EQ(error, "no object has the id 'nobody'");
  EXPECT_EQ(writer->FindObject("rig/Leg", error), nullptr);
  EXPECT_EQ(error, "'rig' has no child 'Leg'");
}

TEST_F(SceneWriterTest, ASceneThatIsNotItsFileIsRefused) {
  Write("scenes/edit.json", kScene);
  Scene scene(engine, "edit", "scenes/edit.json");
  ASSERT_TRUE(assets.LoadScene("scenes/edit.json", scene).Ok());
  // Added after loading, so the scene has 4 roots against the file's 3. Capture must then return
  // no writer, since scene objects and file entries no longer pair up.
  scene.CreateObject("Extra");
  std::string error;
  EXPECT_EQ(SceneWriter::Capture(assets, "scenes/edit.json", kScene, scene, error), nullptr);
  EXPECT_EQ(error, "scenes/edit.json: the scene has 4 root objects, the file 3");
  // The scene still has its extra root, yet the syntax error is what gets reported, so the text is
  // parsed before the roots are counted. The stray brace is the 16th character of the line.
  EXPECT_EQ(SceneWriter::Capture(assets, "scenes/edit.json", "{ \"objects\": [ }", scene, error), nullptr);
  EXPECT_EQ(error, "scenes/edit.json: invalid JSON at line 1, column 16: unexpected character '}'");
}

}  // namespace
}  // namespace airlift
