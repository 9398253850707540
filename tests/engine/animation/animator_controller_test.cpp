#include "engine/animation/animator_controller.h"

#include <gtest/gtest.h>

#include <string>

namespace airlift {
namespace {

const std::string kAssets = std::string(AIRLIFT_SOURCE_DIR) + "/assets";

TEST(AnimatorController, SampleAssetsLoad) {
  for (const char* path : {"animations/panels.json", "animations/hint.json"}) {
    AnimatorLoadResult result = AnimatorController::Load(kAssets, path);
    ASSERT_TRUE(result.controller) << path << ": " << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.controller->assetPath, path);
  }
}

TEST(AnimatorController, ReadsStatesClipsAndTransitions) {
  AnimatorLoadResult r = AnimatorController::Load(kAssets, "animations/panels.json");
  ASSERT_TRUE(r.controller);
  const AnimatorController& c = *r.controller;
  ASSERT_EQ(c.parameters.size(), 2u);
  EXPECT_EQ(c.parameters[0].name, "Main");
  EXPECT_FALSE(c.parameters[0].trigger);
  EXPECT_EQ(c.FindState("MainOut"), 2);
  EXPECT_EQ(c.defaultState, 0);
  ASSERT_EQ(c.transitions.size(), 5u);
  EXPECT_EQ(c.transitions[3].exitTime, 1.0f);
  const AnimationClip& main = c.clips[c.states[1].clip];
  EXPECT_FLOAT_EQ(main.length, 0.25f);  // from its last key
  ASSERT_EQ(main.events.size(), 1u);
  EXPECT_EQ(main.events[0].method, "OnPanelShown");
}

TEST(AnimatorController, SamplesCurvesLinearlyAndHoldsActivation) {
  AnimatorLoadResult r = AnimatorController::Parse(R"({
    "states": [ { "name": "A", "clip": { "curves": [
      { "property": "alpha", "keys": [[0, 0], [1, 1], [3, 0]] },
      { "property": "active", "keys": [[0, true], [1, false]] } ] } } ] })",
                                                   "inline.json");
  ASSERT_TRUE(r.controller) << r.errors[0];
  const AnimatorController& c = *r.controller;
  EXPECT_FLOAT_EQ(c.Sample(c.curves[0], -1.0f).x, 0.0f);
  EXPECT_FLOAT_EQ(c.Sample(c.curves[0], 0.25f).x, 0.25f);
  EXPECT_FLOAT_EQ(c.Sample(c.curves[0], 2.0f).x, 0.5f);
  EXPECT_FLOAT_EQ(c.Sample(c.curves[0], 9.0f).x, 0.0f);
  EXPECT_FLOAT_EQ(c.Sample(c.curves[1], 0.99f).x, 1.0f);
  EXPECT_FLOAT_EQ(c.Sample(c.curves[1], 1.0f).x, 0.0f);
}

struct BrokenCase {
  const char* name;
  const char* text;
  const char* error;  // the first error, whole
};

class BrokenAsset : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenAsset, NamesFilePathAndExpectation) {
  const BrokenCase& c = GetParam();
  AnimatorLoadResult r = AnimatorController::Parse(c.text, "animations/panel.json");
  EXPECT_FALSE(r.controller);
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors[0], c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenAsset,
    ::testing::Values(
        BrokenCase{"KeyValueOfWrongType",
                   R"({"states": [{"name": "A"}, {"name": "B", "clip": {"curves": [
                        {"property": "alpha", "keys": [[0, "one"]]}]}}]})",
                   "animations/panel.json: states[1].clip.curves[0].keys[0][1]: expected a number, found a text"},
        BrokenCase{"KeyTimeOfWrongType",
                   R"({"states": [{"name": "A", "clip": {"curves": [
                        {"property": "position", "keys": [[0, [0, 0, 0]], ["late", [1, 1, 1]]]}]}}]})",
                   "animations/panel.json: states[0].clip.curves[0].keys[1][0]: expected a number, found a text"},
        BrokenCase{
            "KeyNotAPair", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"property": "alpha", "keys": [0.5]}]}}]})",
            "animations/panel.json: states[0].clip.curves[0].keys[0]: expected a key [time, value], found a number"},
        BrokenCase{"KeysOutOfOrder", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"property": "alpha", "keys": [[1, 0], [0.5, 1]]}]}}]})",
                   "animations/panel.json: states[0].clip.curves[0].keys[1][0]: keys must be in time order"},
        BrokenCase{"UnknownProperty", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"property": "opacity", "keys": [[0, 1]]}]}}]})",
                   "animations/panel.json: states[0].clip.curves[0].property: unknown property 'opacity' "
                   "(expected one of position, rotation, scale, color, alpha, active, sizeDelta, anchorMin, "
                   "anchorMax, anchoredPosition)"},
        BrokenCase{"TransitionToMissingState",
                   R"({"parameters": {"Show": false}, "states": [{"name": "A"}],
                       "transitions": [{"from": "A", "to": "Shwn", "when": {"Show": true}}]})",
                   "animations/panel.json: transitions[0].to: no state named 'Shwn'"},
        BrokenCase{"ConditionOnMissingParameter",
                   R"({"states": [{"name": "A"}, {"name": "B"}],
                       "transitions": [{"from": "A", "to": "B", "when": {"Shwo": true}}]})",
                   "animations/panel.json: transitions[0].when.Shwo: no parameter named 'Shwo'"},
        BrokenCase{"TriggerTestedFalse",
                   R"({"parameters": {"Go": "trigger"}, "states": [{"name": "A"}, {"name": "B"}],
                       "transitions": [{"from": "A", "to": "B", "when": {"Go": false}}]})",
                   "animations/panel.json: transitions[0].when.Go: a trigger can only be tested as true"},
        BrokenCase{"TransitionWithoutCondition",
                   R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
                   "animations/panel.json: transitions[0]: a transition needs 'when' conditions or an 'exitTime'"},
        BrokenCase{"BadParameterKind", R"({"parameters": {"Show": 1}, "states": [{"name": "A"}]})",
                   "animations/panel.json: parameters.Show: expected true, false, \"bool\" or \"trigger\", found an "
                   "integer"},
        BrokenCase{"MisspeltKey", R"({"states": [{"name": "A"}], "tansitions": []})",
                   "animations/panel.json: unknown key 'tansitions' (expected one of parameters, default, clips, "
                   "states, transitions)"},
        BrokenCase{"NoStates", R"({"parameters": {}})", "animations/panel.json: missing 'states'"},
        BrokenCase{"UnknownClipName", R"({"states": [{"name": "A", "clip": "Fade"}]})",
                   "animations/panel.json: states[0].clip: no clip named 'Fade' in 'clips'"},
        BrokenCase{"EventAfterEnd", R"({"states": [{"name": "A", "clip": {"length": 0.5,
                        "events": [{"time": 0.75, "method": "Go"}]}}]})",
                   "animations/panel.json: states[0].clip.events[0].time: after the end of the clip (0.500000 s)"},
        BrokenCase{"DuplicateState", R"({"states": [{"name": "A"}, {"name": "A"}]})",
                   "animations/panel.json: states[1].name: a second state named 'A'"},
        BrokenCase{"NotAnObject", R"([1, 2])", "animations/panel.json: expected an object, found a list"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST(AnimatorController, InvalidJsonIsReportedNotThrown) {
  AnimatorLoadResult r = AnimatorController::Parse("{ \"states\": [ ", "animations/panel.json");
  EXPECT_FALSE(r.controller);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("animations/panel.json: not valid JSON"), std::string::npos) << r.errors[0];
}

// Every problem of a file is reported at once, so one fix round suffices.
TEST(AnimatorController, ReportsAllErrors) {
  AnimatorLoadResult r = AnimatorController::Parse(
      R"({"states": [{"name": "A", "clip": {"curves": [{"property": "alpha", "keys": [[0, "x"], [1, "y"]]}]}}]})",
      "a.json");
  EXPECT_EQ(r.errors.size(), 2u);
}

TEST(AnimatorController, LoadRefusesPathsOutsideAssets) {
  for (const char* path : {"../CMakeLists.txt", "/etc/passwd", "animations/../../x.json", ""}) {
    AnimatorLoadResult r = AnimatorController::Load(kAssets, path);
    EXPECT_FALSE(r.controller) << path;
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("expected a path inside the assets folder"), std::string::npos) << r.errors[0];
  }
}

TEST(AnimatorController, MissingFileNamesIt) {
  AnimatorLoadResult r = AnimatorController::Load(kAssets, "animations/nothing_here.json");
  EXPECT_FALSE(r.controller);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "animations/nothing_here.json: cannot read the file");
}

}  // namespace
}  // namespace airlift
