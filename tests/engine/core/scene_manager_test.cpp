/*
 * Exercises the engine's scene manager: a build list of three paths, loads by index that happen at
 * once or at the end of a frame, and indices outside the list. The fixture's loader opens no file;
 * it records the path it was given and creates one object named after it, which is how the tests
 * tell which entry was loaded.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace airlift {
namespace {

class Loads : public Behaviour {
 public:
  void Update() override { GetEngine()->Scenes().LoadScene(target); }
  int target = 1;
};

struct SceneManagerTest : ::testing::Test {
  SceneManagerTest() {
    engine.Scenes().SetBuildList({"scenes/first.json", "scenes/level_01.json", "scenes/level_02.json"});
    engine.Scenes().SetLoader([this](const std::string& path, Scene& scene) {
      loaded.push_back(path);
      scene.CreateObject("from " + path);
      return true;
    });
  }
  Engine engine;
  std::vector<std::string> loaded;
};

TEST_F(SceneManagerTest, ReportsTheBuildListAndTheActiveIndex) {
  EXPECT_EQ(engine.Scenes().SceneCount(), 3);
  EXPECT_EQ(engine.Scenes().ActiveSceneIndex(), -1);
  ASSERT_TRUE(engine.Scenes().LoadSceneNow(2));
  EXPECT_EQ(engine.Scenes().ActiveSceneIndex(), 2);
  // The scene's name is the path without its folder and extension: scenes/level_02.json gives
  // level_02.
  EXPECT_EQ(engine.ActiveScene()->Name(), "level_02");
  EXPECT_EQ(loaded, (std::vector<std::string>{"scenes/level_02.json"}));
}

TEST_F(SceneManagerTest, ARequestedLoadHappensAtTheEndOfTheFrame) {
  ASSERT_TRUE(engine.Scenes().LoadSceneNow(0));
  Scene* first = engine.ActiveScene();
  first->CreateObject("loader").AddComponent<Loads>().target = 1;
  // Taken before the frame, since the reference turns false once its object is destroyed and so
  // proves the old scene went away.
  Ref<SceneObject> old(first->Roots().front().get());
  engine.Frame();
  EXPECT_FALSE(old);
  EXPECT_EQ(engine.Scenes().ActiveSceneIndex(), 1);
  EXPECT_EQ(engine.ActiveScene()->Roots().front()->name, "from scenes/level_01.json");
}

TEST_F(SceneManagerTest, AnIndexOutsideTheBuildListIsAClearErrorAndChangesNothing) {
  ASSERT_TRUE(engine.Scenes().LoadSceneNow(1));
  Scene* active = engine.ActiveScene();
  // Valid indices are 0 to 2, so -1 and 3 are the nearest misses on each side.
  for (int bad : {-1, 3, 1000}) {
    LogCapture log;
    EXPECT_FALSE(engine.Scenes().LoadScene(bad));
    EXPECT_FALSE(engine.Scenes().LoadSceneNow(bad));
    EXPECT_TRUE(log.Contains("scene " + std::to_string(bad) + " does not exist: the build list has 3 scene(s)"));
    engine.Frame();
    EXPECT_EQ(engine.ActiveScene(), active);
  }
}

}  // namespace
}  // namespace airlift
