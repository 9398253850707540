/*
 * Checks which screen points count as UI, using the settings panel scene and its separate HUD
 * canvas. Tests move the pointer with PointAt and then query UiHelper, which answers for the
 * pointer's current position. No button is pressed, so the panel stays closed throughout.
 */
#include <gtest/gtest.h>

#include "engine/ui/graphic.h"
#include "framework/settings/ui_helper.h"
#include "tests/framework/settings/settings_panel_fixture.h"

namespace Template::Scripts::Utils::SettingsTemplate::test {
namespace {

class UiHitTest : public ::testing::Test, protected SettingsPanelFixture {
 protected:
  void SetUp() override { Build(); }
  // Moves the pointer without pressing it.
  void PointAt(glm::vec2 point) {
    harness.GetRuntime().Script().MoveTo(point);
    // The scripted move is taken up by a step, so a query made before it could still see the old
    // position.
    harness.Step();
  }
  airlift::Scene& Scene() { return harness.ActiveScene(); }
};

TEST_F(UiHitTest, TellsUiFromTheWorldUnderThePointer) {
  PointAt(SettingsButton);
  EXPECT_TRUE(UiHelper::IsOnUi(Scene()));
  PointAt(Hud);
  EXPECT_TRUE(UiHelper::IsOnUi(Scene()));
  PointAt(World);
  EXPECT_FALSE(UiHelper::IsOnUi(Scene()));
  EXPECT_TRUE(UiHelper::RaycastMouse(Scene()).empty());
  // The closed panel's area is world too.
  PointAt(PanelBackground);
  EXPECT_FALSE(UiHelper::IsOnUi(Scene()));
}

TEST_F(UiHitTest, ElementsThatAreNoRaycastTargetAreNotUi) {
  PointAt(Hud);
  auto* strip = Scene().Find("Hud/Strip")->GetComponent<airlift::Graphic>();
  // No step follows, so the query itself has to honour the changed flag.
  strip->raycastTarget = false;
  EXPECT_FALSE(UiHelper::IsOnUi(Scene()));
}

TEST_F(UiHitTest, EveryCallReusesOneListAndReplacesItsHits) {
  PointAt(SettingsButton);
  // This is a reference to the shared list, so its front must be checked before the next call
  // replaces the hits.
  const auto& first = UiHelper::RaycastMouse(Scene());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().object.Get(), &Object("SettingsButton"));
  PointAt(Hud);
  const auto& second = UiHelper::RaycastMouse(Scene());
  EXPECT_EQ(&first, &second);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second.front().object.Get(), Scene().Find("Hud/Strip"));
}

}  // namespace
}  // namespace Template::Scripts::Utils::SettingsTemplate::test
