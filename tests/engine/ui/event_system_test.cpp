#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "tests/engine/ui/ui_fixture.h"

namespace airlift::ui_test {
namespace {

// A 540x960 screen (scale 0.5): the left button's centre and the right one's.
const glm::vec2 kLeft(170, 480);
const glm::vec2 kRight(370, 480);

class EventSystemTest : public UiFixture {
 protected:
  Button& MakeButtonCanvas(const std::string& name, glm::vec2 at) {
    SceneObject& canvas = MakeCanvas(name);
    Button& button = MakeImage(canvas, name + " Button", at, {300, 300}).Owner().AddComponent<Button>();
    button.AddListener([this, name] { clicks.push_back(name); });
    return button;
  }
  void Click(glm::vec2 p) {
    pointer.Press(p);
    engine.Frame();
    pointer.Release(p);
    engine.Frame();
  }
  std::vector<std::string> HitNames(glm::vec2 p) {
    std::vector<UiHit> hits;
    EventSystem::Of(*scene).RaycastAll(p, hits);
    std::vector<std::string> names;
    for (const UiHit& hit : hits) names.push_back(hit.object->name);
    return names;
  }

  std::vector<std::string> clicks;
};

// UI that moves to another scene is not this scene's any more, and once it is destroyed there
// the event system must not reach for it (it never heard of its end).
TEST_F(EventSystemTest, UiThatLeftTheSceneIsDroppedNotReadFreed) {
  MakeButtonCanvas("Stays", {-200, 0});
  Button& leaving = MakeButtonCanvas("Leaves", {200, 0});
  engine.Frame();
  Click(kRight);
  ASSERT_EQ(clicks, std::vector<std::string>{"Leaves"});

  Scene other(engine, "other");
  other.Run();
  SceneObject& dock = other.CreateObject("Dock");
  SceneObject& leavingCanvas = *leaving.Owner().Parent();
  leavingCanvas.SetParent(&dock);
  EXPECT_EQ(HitNames(kRight), std::vector<std::string>{});
  other.Destroy(leavingCanvas);
  other.ApplyDestructions();

  clicks.clear();
  Click(kRight);
  Click(kLeft);
  EXPECT_EQ(clicks, std::vector<std::string>{"Stays"});
  EXPECT_EQ(HitNames(kLeft), std::vector<std::string>{"Stays Button"});
}

}  // namespace
}  // namespace airlift::ui_test
