/*
 * Asks the scene's event system which elements lie under a screen point and checks the hits, their
 * order and how they behave later. Each test builds its canvases and calls Layout before the first
 * query, so that the elements have screen rectangles to test against. Points are in screen pixels
 * and element sizes in canvas units, two to a pixel here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/canvas_group.h"
#include "engine/ui/text_label.h"
#include "tests/engine/ui/ui_fixture.h"

namespace airlift::ui_test {
namespace {

class RaycastTest : public UiFixture {
 protected:
  // Queries through the shared hits member, so a test can inspect the full UiHit entries of the
  // latest call after comparing names.
  std::vector<std::string> NamesAt(glm::vec2 point) {
    EventSystem::Of(*scene).RaycastAll(point, hits);
    std::vector<std::string> names;
    for (const UiHit& h : hits) names.push_back(h.object ? h.object->name : "<gone>");
    return names;
  }
  std::vector<UiHit> hits;
};

const glm::vec2 kCentre(270, 480);  // of the 540x960 screen

TEST_F(RaycastTest, ReturnsEveryTargetTopmostFirst) {
  SceneObject& canvas = MakeCanvas();
  Image& panel = MakeImage(canvas, "panel", {0, 0}, {800, 800});
  MakeImage(panel.Owner(), "button", {0, 0}, {200, 200});
  MakeImage(canvas, "badge", {0, 0}, {100, 100});
  Layout();
  // This is drawing order reversed: the badge is the later sibling, and the button lies above the
  // panel that is its parent.
  EXPECT_EQ(NamesAt(kCentre), (std::vector<std::string>{"badge", "button", "panel"}));
  // 75 units right of centre (37.5 px): outside the badge, inside the button.
  EXPECT_EQ(NamesAt(kCentre + glm::vec2(37.5f, 0)), (std::vector<std::string>{"button", "panel"}));
  // The panel covers 400 px about the centre, x from 70 to 470, so this corner point misses it.
  EXPECT_TRUE(NamesAt({1, 1}).empty());
}

TEST_F(RaycastTest, SkipsWhatCannotBeHit) {
  SceneObject& canvas = MakeCanvas();
  MakeImage(canvas, "base", {0, 0}, {800, 800});
  MakeImage(canvas, "decoration", {0, 0}, {800, 800}).raycastTarget = false;
  MakeImage(canvas, "disabled", {0, 0}, {800, 800}).SetEnabled(false);
  Image& hidden = MakeImage(canvas, "hidden", {0, 0}, {800, 800});
  MakeImage(hidden.Owner(), "underHidden", {0, 0}, {800, 800});
  hidden.Owner().SetActive(false);
  Image& glass = MakeImage(canvas, "glass", {0, 0}, {800, 800});
  // The group lets rays through for its own object and for underGlass below it; neither appears in
  // the result.
  glass.Owner().AddComponent<CanvasGroup>().blocksRaycasts = false;
  MakeImage(glass.Owner(), "underGlass", {0, 0}, {800, 800});
  Image& faded = MakeImage(canvas, "faded", {0, 0}, {800, 800});
  faded.Owner().AddComponent<CanvasGroup>().alpha = 0;  // invisible but still in the way
  auto& label = MakeElement(canvas, "label", {0, 0}, {800, 800}).Owner().AddComponent<TextLabel>();
  label.text = "hi";
  Layout();
  EXPECT_EQ(NamesAt(kCentre), (std::vector<std::string>{"label", "faded", "base"}));
}

TEST_F(RaycastTest, CanvasesBySortingOrderThenOrderOfEnabling) {
  SceneObject& middle = MakeCanvas("Middle", 1);
  MakeImage(middle, "m", {0, 0}, {100, 100});
  SceneObject& top = MakeCanvas("Top", 2);
  MakeImage(top, "t", {0, 0}, {100, 100});
  SceneObject& low = MakeCanvas("Low", 0);
  MakeImage(low, "l", {0, 0}, {100, 100});
  SceneObject& alsoMiddle = MakeCanvas("AlsoMiddle", 1);
  MakeImage(alsoMiddle, "m2", {0, 0}, {100, 100});
  Layout();
  // Middle and AlsoMiddle share order 1, and the one enabled later counts as being on top, so m2
  // precedes m.
  EXPECT_EQ(NamesAt(kCentre), (std::vector<std::string>{"t", "m2", "m", "l"}));
  EXPECT_EQ(hits[0].sortingOrder, 2);
  EXPECT_EQ(hits[0].canvas.Get(), top.GetComponent<Canvas>());
  EXPECT_TRUE(hits[0].IsValid());

  // No Layout follows this change: the sorting order is read afresh by the next raycast.
  low.GetComponent<Canvas>()->sortingOrder = 9;
  EXPECT_EQ(NamesAt(kCentre).front(), "l");
}

TEST_F(RaycastTest, AdjacentElementsNeverBothContainTheSharedEdge) {
  SceneObject& canvas = MakeCanvas();
  MakeImage(canvas, "left", {-50, 0}, {100, 100});
  MakeImage(canvas, "right", {50, 0}, {100, 100});
  Layout();
  // Left spans x 220 to 270 and right 270 to 320, with the point exactly at 270. A rectangle
  // therefore includes its minimum edge and excludes its maximum, which keeps a shared edge from
  // giving two hits.
  EXPECT_EQ(NamesAt(kCentre), (std::vector<std::string>{"right"}));
}

TEST_F(RaycastTest, ReusesTheCallersListAndAnswersPointerOverUi) {
  SceneObject& canvas = MakeCanvas();
  MakeImage(canvas, "a", {0, 0}, {100, 100});
  Layout();
  EventSystem& events = EventSystem::Of(*scene);
  events.RaycastAll(kCentre, hits);
  ASSERT_EQ(hits.size(), 1u);
  events.RaycastAll({1, 1}, hits);
  EXPECT_TRUE(hits.empty()) << "each call replaces the last one's hits";

  pointer.MoveTo(kCentre);
  // The moved pointer reaches the event system through a frame, so each answer is read after one
  // has run.
  engine.Frame();
  EXPECT_TRUE(events.IsPointerOverUi());
  pointer.MoveTo({1, 1});
  engine.Frame();
  EXPECT_FALSE(events.IsPointerOverUi());
}

TEST_F(RaycastTest, HitsReadEmptyOnceTheirObjectIsGone) {
  SceneObject& canvas = MakeCanvas();
  Image& image = MakeImage(canvas, "a", {0, 0}, {100, 100});
  Layout();
  EventSystem::Of(*scene).RaycastAll(kCentre, hits);
  ASSERT_EQ(hits.size(), 1u);
  scene->Destroy(image.Owner());
  // The frame carries out the requested destruction. The hit in the list outlives its object and
  // must report itself invalid instead of reaching for it.
  engine.Frame();
  EXPECT_FALSE(hits[0].IsValid());
}

}  // namespace
}  // namespace airlift::ui_test
