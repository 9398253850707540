/*
 * Loads UI scenes from JSON through the scene loader and checks that field values reach the
 * components, that a listener named in data calls a C++ method, and that bad data shows up in the
 * log. The fixture sets a loader over a test asset folder; Load makes the loaded scene current and
 * On then finds components in it by object path. So Load has to come before On. The log capture
 * lives as long as the fixture, which keeps messages written during loading available to the
 * checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_database.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/log.h"
#include "engine/reflect/type_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/text_label.h"
#include "tests/engine/ui/ui_fixture.h"

namespace airlift::ui_test {

// A component with methods that data may name as click listeners.
class UiClickCounter final : public Component {
 public:
  // The strings given to Method are what a listener in a data file has to spell; the click test
  // finds "Count" as the first listener's method.
  static void Describe(TypeBuilder<UiClickCounter>& t) {
    t.Base<Component>().Method("Count", &UiClickCounter::Count).Method("CountTwice", &UiClickCounter::CountTwice);
  }
  void Count() { clicks += 1; }
  void CountTwice() { clicks += 2; }
  int clicks = 0;
};

namespace {
const TypeRegistration<UiClickCounter> registration("UiClickCounter");

class UiSceneFileTest : public UiFixture {
 protected:
  UiSceneFileTest() : assets(AIRLIFT_SOURCE_DIR "/tests/engine/ui/data") {
    engine.Scenes().SetLoader(MakeSceneLoader(assets));
  }
  Scene& Load(const std::string& path) {
    engine.Scenes().LoadSceneNow(path);
    // Re-aims the scene pointer that On searches; without this, On would keep looking in the scene
    // that was current before the load.
    scene = engine.ActiveScene();
    return *scene;
  }
  template <class T>
  T& On(const std::string& path) {
    SceneObject* o = scene->Find(path);
    // On returns a reference, so it cannot report a missing object with null. The exception fails
    // the running test and names the path.
    if (!o) throw std::runtime_error("no object " + path);
    T* c = o->GetComponent<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
  }

  LogCapture log;
  AssetDatabase assets;
};

TEST_F(UiSceneFileTest, ReadsEveryFieldAsDataFilesSpellIt) {
  Load("scenes/menu.json");
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;

  const Canvas& canvas = On<Canvas>("Canvas");
  EXPECT_EQ(canvas.matchWidthOrHeight, 0.5f);
  EXPECT_EQ(canvas.sortingOrder, 3);
  EXPECT_EQ(canvas.referenceResolution, glm::vec2(1080, 1920));
  EXPECT_EQ(On<CanvasGroup>("Canvas/StartPanel").alpha, 0.5f);

  const RectTransform& play = On<RectTransform>("Canvas/StartPanel/Play");
  EXPECT_EQ(play.anchorMin, glm::vec2(0.5f, 0));
  EXPECT_EQ(play.pivot, glm::vec2(0.5f, 0));
  EXPECT_EQ(play.anchoredPosition, glm::vec2(0, 200));
  EXPECT_EQ(play.sizeDelta, glm::vec2(500, 160));
  const Image& image = On<Image>("Canvas/StartPanel/Play");
  EXPECT_EQ(image.sprite, SpriteKind::RoundedRect);
  EXPECT_EQ(image.cornerRadius, 40.0f);
  // 0.8 has no exact binary form, so the float differs slightly from the double literal. Values
  // such as 0.5 and 40 are exact and can be compared with EXPECT_EQ.
  EXPECT_NEAR(image.color.g, 0.8f, 1e-6);

  const TextLabel& caption = On<TextLabel>("Canvas/StartPanel/Play/Caption");
  EXPECT_EQ(caption.text, "PLAY");
  EXPECT_EQ(caption.fontSize, 72.0f);
  EXPECT_EQ(caption.alignment, UiAlignment::MiddleCenter);
  EXPECT_FALSE(caption.raycastTarget);

  const auto& strip = On<HorizontalLayoutGroup>("Canvas/StartPanel/LevelStrip");
  EXPECT_EQ(strip.spacing, 20.0f);
  EXPECT_EQ(strip.padding.left, 10.0f);
  EXPECT_EQ(strip.padding.top, 5.0f);
  EXPECT_EQ(strip.padding.right, 0.0f);
  EXPECT_EQ(strip.childAlignment, UiAlignment::MiddleLeft);
  EXPECT_TRUE(strip.childControlHeight);
}

TEST_F(UiSceneFileTest, ADataListenerCallsTheNamedMethodOnAClick) {
  Load("scenes/menu.json");
  const Button& button = On<Button>("Canvas/StartPanel/Play");
  ASSERT_EQ(button.onClick.size(), 2u);
  EXPECT_EQ(button.onClick[0].method, "Count");
  // 540x960 with match 0.5 is scale 0.5; the button's bottom edge is 200 units up.
  pointer.Press({270, 100 + 40});
  // At scale 0.5 the 500x160 button is 250x80 pixels and starts 100 pixels up, so y = 140 is its
  // vertical middle.
  pointer.Release({270, 100 + 40});
  engine.Frame();
  // Two listeners ran on one click: Count adds 1 and the other has to add 2 to reach 3.
  EXPECT_EQ(On<UiClickCounter>("Controller").clicks, 3);
}

TEST_F(UiSceneFileTest, BrokenUiDataIsReportedWithItsPlace) {
  Load("scenes/broken.json");
  EXPECT_TRUE(log.Contains("Cuont")) << "a method the target does not have";
  EXPECT_TRUE(log.Contains("nobody"));
  EXPECT_TRUE(log.Contains("expected \"target\""));
  EXPECT_TRUE(log.Contains("Hexagon"));
  EXPECT_TRUE(log.Contains("middle"));
  EXPECT_TRUE(log.Contains("onClick")) << "messages name the field";
  // What was good still loads and runs.
  ASSERT_NE(scene->Find("Canvas/Button"), nullptr);
  engine.Frame();
}

}  // namespace
}  // namespace airlift::ui_test
