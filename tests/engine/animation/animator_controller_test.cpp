/*
 * Checks how animator JSON becomes a controller and how its curves are sampled, with no engine or
 * scene running. Good assets are parsed and then inspected through the controller's flat lists,
 * where states, clips, curves and channels refer to each other by index. Broken assets must give
 * no controller and error texts that name the file, the place in the JSON and what was expected.
 * Tables of cases carry the easing, rotation and error checks; to cover a new one, add a row.
 */
#include "engine/animation/animator_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/transform.h"

namespace airlift {
namespace {

// Built from the source folder given at compile time, so the tests do not depend on the working
// directory.
const std::string kAssets = std::string(AIRLIFT_SOURCE_DIR) + "/assets";

TEST(AnimatorController, SampleAssetsLoad) {
  for (const char* path : {"animations/panels.json", "animations/hint.json"}) {
    AnimatorLoadResult result = AnimatorController::Load(kAssets, path);
    // The message after << is evaluated only when the check fails, so reading an error there does
    // no harm on success.
    ASSERT_TRUE(result.controller) << path << ": " << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_TRUE(result.errors.empty());
    // The path is kept as it was asked for, relative to the assets folder.
    EXPECT_EQ(result.controller->assetPath, path);
  }
}

// Pins counts, order and names from the real panels.json, so editing that asset may require
// changing the numbers here.
TEST(AnimatorController, ReadsStatesClipsAndTransitions) {
  AnimatorLoadResult r = AnimatorController::Load(kAssets, "animations/panels.json");
  ASSERT_TRUE(r.controller);
  const AnimatorController& c = *r.controller;
  ASSERT_EQ(c.parameters.size(), 2u);
  EXPECT_EQ(c.parameters[0].name, "Main");
  EXPECT_FALSE(c.parameters[0].trigger);
  // FindState gives the state's index in the list, the same index that defaultState holds.
  EXPECT_EQ(c.FindState("MainOut"), 2);
  EXPECT_EQ(c.defaultState, 0);
  ASSERT_EQ(c.transitions.size(), 5u);
  EXPECT_EQ(c.transitions[3].exitTime, 1.0f);
  // A state stores its clip as an index into the controller's clips, so the clip is reached in two
  // steps.
  const AnimationClip& main = c.clips[c.states[1].clip];
  EXPECT_FLOAT_EQ(main.length, 0.25f);  // from its last key
  ASSERT_EQ(main.events.size(), 1u);
  EXPECT_EQ(main.events[0].method, "OnPanelShown");
}

// Before the first key and after the last the curve holds the end value: -1 s gives 0, as does 9
// s. Time 2 lies halfway through the segment from 1 s to 3 s, whose values go from 1 to 0, hence
// 0.5. The active curve does not blend: it stays 1 at 0.99 s and drops to 0 exactly on its key at
// 1 s.
TEST(AnimatorController, SamplesCurvesLinearlyAndHoldsActivation) {
  AnimatorLoadResult r = AnimatorController::Parse(R"({
    "states": [ { "name": "A", "clip": { "curves": [
      { "property": "alpha", "keys": [[0, 0], [1, 1], [3, 0]] },
      { "property": "active", "keys": [[0, true], [1, false]] } ] } } ] })",
                                                   "inline.json");
  ASSERT_TRUE(r.controller) << r.errors[0];
  const AnimatorController& c = *r.controller;
  // Sample returns a vec4 for any property; a single number or a true/false value is read from x.
  EXPECT_FLOAT_EQ(c.Sample(c.curves[0], -1.0f).x, 0.0f);
  EXPECT_FLOAT_EQ(c.Sample(c.curves[0], 0.25f).x, 0.25f);
  EXPECT_FLOAT_EQ(c.Sample(c.curves[0], 2.0f).x, 0.5f);
  EXPECT_FLOAT_EQ(c.Sample(c.curves[0], 9.0f).x, 0.0f);
  EXPECT_FLOAT_EQ(c.Sample(c.curves[1], 0.99f).x, 1.0f);
  EXPECT_FLOAT_EQ(c.Sample(c.curves[1], 1.0f).x, 0.0f);
}

// Keys at 0, 1 and 3 s hold 0, 10 and 30; each segment follows the curve's ease.
struct EaseCase {
  // Null leaves the "ease" key out of the JSON altogether, which tests the default.
  const char* ease;  // null: the file names none
  float time;
  // The expected alpha, in the keys' own units rather than as a fraction of the segment.
  float value;
};

class EasedCurve : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EasedCurve, HitsItsKeysAndEasesBetweenThem) {
  const EaseCase& c = GetParam();
  // Starts with a comma because it is pasted in right after the keys list; with a null ease it is
  // empty and the JSON stays valid.
  const std::string ease = c.ease ? std::string(", \"ease\": \"") + c.ease + "\"" : "";
  AnimatorLoadResult r = AnimatorController::Parse(
      R"({"states": [{"name": "A", "clip": {"curves": [{"property": "alpha", "keys": [[0, 0], [1, 10], [3, 30]])" +
          ease + "}]}}]}",
      "inline.json");
  ASSERT_TRUE(r.controller) << r.errors[0];
  EXPECT_NEAR(r.controller->Sample(r.controller->curves[0], c.time).x, c.value, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EasedCurve,
    ::testing::Values(EaseCase{nullptr, -1, 0}, EaseCase{nullptr, 0, 0}, EaseCase{nullptr, 0.5f, 5},
                      EaseCase{nullptr, 1, 10}, EaseCase{nullptr, 2, 20}, EaseCase{nullptr, 3, 30},
                      EaseCase{nullptr, 9, 30}, EaseCase{"linear", 0.25f, 2.5f}, EaseCase{"inCubic", 0, 0},
                      EaseCase{"inCubic", 0.5f, 1.25f}, EaseCase{"inCubic", 1, 10}, EaseCase{"inCubic", 2, 12.5f},
                      EaseCase{"outQuad", 0.5f, 7.5f}, EaseCase{"outQuad", 2, 25},
                      EaseCase{"inOutCubic", 0.25f, 0.625f}, EaseCase{"inOutCubic", 3, 30}, EaseCase{"hold", 0.99f, 0},
                      EaseCase{"hold", 1, 10}, EaseCase{"hold", 2.9f, 10}, EaseCase{"hold", 3, 30}));

// Rotation keys are Euler degrees; between keys the turn takes the shorter way round.
struct TurnCase {
  glm::vec3 from;
  glm::vec3 to;
  // The keys stand at 0 and 1 s, so this is also the fraction of the turn.
  float time;  // of a 1 s segment
  // Euler degrees again, compared as a turn, so any angles that describe the same turn will do.
  glm::vec3 expected;
};

class RotationCurve : public ::testing::TestWithParam<TurnCase> {};

TEST_P(RotationCurve, TurnsTheShortWay) {
  const TurnCase& c = GetParam();
  // Writes the vector as a JSON list, for example [0.000000, 0.000000, 170.000000].
  auto euler = [](glm::vec3 e) {
    return "[" + std::to_string(e.x) + ", " + std::to_string(e.y) + ", " + std::to_string(e.z) + "]";
  };
  AnimatorLoadResult r = AnimatorController::Parse(
      R"({"states": [{"name": "A", "clip": {"curves": [{"property": "rotation", "keys": [[0, )" + euler(c.from) +
          "], [1, " + euler(c.to) + "]]}]}}]}",
      "inline.json");
  ASSERT_TRUE(r.controller) << r.errors[0];
  // A rotation sample is a quaternion packed as x, y, z, w, not Euler angles. The glm constructor
  // takes w first, hence the reordering on the next line.
  const glm::vec4 v = r.controller->Sample(r.controller->curves[0], c.time);
  const glm::quat q(v.w, v.x, v.y, v.z);
  // q and -q are the same turn.
  EXPECT_NEAR(std::abs(glm::dot(q, QuatFromEuler(c.expected))), 1.0f, 1e-5f) << glm::length(q);
}

// From 170 to -170 about z is 20 degrees through 180, not 340 back through 0, so a quarter of the
// way is 175 and half is 180. From 0 to 200 about y is shorter as -160, so halfway is -80; at the
// end, 200 and -160 are the same turn. Blending the Euler numbers instead would give 0 and 100 at
// those two midpoints.
INSTANTIATE_TEST_SUITE_P(Cases, RotationCurve,
                         ::testing::Values(TurnCase{{0, 0, 0}, {0, 0, 90}, 0.5f, {0, 0, 45}},
                                           TurnCase{{0, 0, 170}, {0, 0, -170}, 0.5f, {0, 0, 180}},
                                           TurnCase{{0, 0, 170}, {0, 0, -170}, 0.25f, {0, 0, 175}},
                                           TurnCase{{0, 0, 350}, {0, 0, 10}, 0.5f, {0, 0, 0}},
                                           TurnCase{{0, 0, 10}, {0, 0, 350}, 0.25f, {0, 0, 5}},
                                           TurnCase{{0, 0, 0}, {0, 200, 0}, 0.5f, {0, -80, 0}},
                                           TurnCase{{0, 0, 0}, {0, 200, 0}, 1, {0, 200, 0}},
                                           TurnCase{{30, 0, 0}, {-30, 0, 0}, 0.5f, {0, 0, 0}}));

// The curves list runs through all clips in file order: 0 to 3 belong to state B and 4 to state C.
// State A has no clip, which is allowed.
TEST(AnimatorController, ReadsRectCurvesAndFadeDurations) {
  AnimatorLoadResult r = AnimatorController::Parse(R"({"parameters": {"Go": false},
    "states": [ { "name": "A" }, { "name": "B", "clip": { "curves": [
      { "target": "Panel", "property": "sizeDelta", "keys": [[0, [100, 50]], [1, [300, 150]]] },
      { "target": "Panel", "property": "anchorMin", "keys": [[0, [0, 0]], [1, [0.5, 1]]] },
      { "target": "Panel", "property": "anchorMax", "keys": [[0, [1, 1]]] },
      { "target": "Panel", "property": "anchoredPosition", "keys": [[0, [0, -40]], [1, [0, 40]]] } ] } },
      { "name": "C", "clip": { "curves": [
      { "target": "Panel", "property": "sizeDelta", "keys": [[0, [10, 10]]] } ] } } ],
    "transitions": [ { "from": "A", "to": "B", "when": { "Go": true }, "duration": 0.25 },
                     { "from": "B", "to": "A", "when": { "Go": false } } ] })",
                                                   "inline.json");
  ASSERT_TRUE(r.controller) << r.errors[0];
  const AnimatorController& c = *r.controller;
  // Two-number properties fill x and y and leave z and w at 0. The sample times are chosen so that
  // the results are exact in floating point: halfway from (100, 50) to (300, 150) is (200, 100).
  EXPECT_EQ(c.Sample(c.curves[0], 0.5f), glm::vec4(200, 100, 0, 0));
  EXPECT_EQ(c.Sample(c.curves[1], 0.5f), glm::vec4(0.25f, 0.5f, 0, 0));
  EXPECT_EQ(c.Sample(c.curves[3], 0.25f), glm::vec4(0, -20, 0, 0));
  // Curves of one property of one object share a channel across clips.
  ASSERT_EQ(c.channels.size(), 4u);
  // Five curves but four channels, because B and C both animate the size of Panel.
  EXPECT_EQ(c.curves[4].channel, c.curves[0].channel);
  // Goes through the curve's channel index, so the check does not assume any order of the
  // channels.
  EXPECT_EQ(c.channels[c.curves[2].channel].property, AnimatedProperty::AnchorMax);
  EXPECT_FLOAT_EQ(c.transitions[0].duration, 0.25f);
  EXPECT_FLOAT_EQ(c.transitions[1].duration, 0.0f);  // instant unless the file says otherwise
}

struct BrokenCase {
  // Becomes part of the gtest name, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  const char* text;
  const char* error;  // the first error, whole
};

class BrokenAsset : public ::testing::TestWithParam<BrokenCase> {};

// Only the first error is compared, and in full, so the wording is part of the contract; later
// errors in the same file are not looked at here.
TEST_P(BrokenAsset, NamesFilePathAndExpectation) {
  const BrokenCase& c = GetParam();
  AnimatorLoadResult r = AnimatorController::Parse(c.text, "animations/panel.json");
  EXPECT_FALSE(r.controller);
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors[0], c.error);
}

// Places are written as a path through the JSON with indices from 0. Within a key, [0] is the time
// and [1] the value, so keys[1][0] is the second key's time. The type named last is what the file
// held, and whole numbers are told apart: 0.5 is "a number" but 45 is "an integer". Unknown keys
// are errors rather than ignored, otherwise the misspelt 'tansitions' would load as a controller
// without transitions. Adding a property, an ease or a top-level key changes the "expected one of"
// lists quoted here.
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
        BrokenCase{"NotAnObject", R"([1, 2])", "animations/panel.json: expected an object, found a list"},
        BrokenCase{"PositionOfTwo", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"property": "position", "keys": [[0, [1, 2]]]}]}}]})",
                   "animations/panel.json: states[0].clip.curves[0].keys[0][1]: expected a list of 3 numbers, "
                   "found a list of 2"},
        BrokenCase{"SizeDeltaOfThree", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"target": "P", "property": "sizeDelta", "keys": [[0, [1, 2]], [1, [1, 2, 3]]]}]}}]})",
                   "animations/panel.json: states[0].clip.curves[0].keys[1][1]: expected a list of 2 numbers, "
                   "found a list of 3"},
        BrokenCase{"RotationAsOneNumber", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"property": "rotation", "keys": [[0, 45]]}]}}]})",
                   "animations/panel.json: states[0].clip.curves[0].keys[0][1]: expected a list of 3 numbers, "
                   "found an integer"},
        BrokenCase{"AnchorNotNumbers", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"property": "anchorMin", "keys": [[0, [0, "top"]]]}]}}]})",
                   "animations/panel.json: states[0].clip.curves[0].keys[0][1]: expected a number at [1], found a "
                   "text"},
        BrokenCase{"CurveWithoutKeys", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"property": "alpha", "keys": []}]}}]})",
                   "animations/panel.json: states[0].clip.curves[0].keys: expected at least one key"},
        BrokenCase{"CurveMissingKeys", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"property": "alpha"}]}}]})",
                   "animations/panel.json: states[0].clip.curves[0]: missing 'keys'"},
        BrokenCase{"UnknownEase", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"property": "alpha", "ease": "bounce", "keys": [[0, 1]]}]}}]})",
                   "animations/panel.json: states[0].clip.curves[0].ease: unknown ease 'bounce' (expected one of "
                   "linear, inQuad, outQuad, inOutQuad, inCubic, outCubic, inOutCubic, hold)"},
        BrokenCase{"TwoCurvesOfOneProperty", R"({"states": [{"name": "A", "clip": {"curves": [
                        {"target": "P", "property": "alpha", "keys": [[0, 1]]},
                        {"target": "P", "property": "alpha", "keys": [[0, 0]]}]}}]})",
                   "animations/panel.json: states[0].clip.curves[1]: a second curve of alpha on 'P' in this clip"},
        BrokenCase{"NegativeDuration",
                   R"({"parameters": {"Go": false}, "states": [{"name": "A"}, {"name": "B"}],
                       "transitions": [{"from": "A", "to": "B", "when": {"Go": true}, "duration": -0.5}]})",
                   "animations/panel.json: transitions[0].duration: expected a duration of 0 or more seconds"},
        BrokenCase{"DurationAsText",
                   R"({"parameters": {"Go": false}, "states": [{"name": "A"}, {"name": "B"}],
                       "transitions": [{"from": "A", "to": "B", "when": {"Go": true}, "duration": "fast"}]})",
                   "animations/panel.json: transitions[0].duration: expected a number, found a text"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// The text breaks off inside the states list. With no document to walk through, there is exactly
// one error.
TEST(AnimatorController, InvalidJsonIsReportedNotThrown) {
  AnimatorLoadResult r = AnimatorController::Parse("{ \"states\": [ ", "animations/panel.json");
  EXPECT_FALSE(r.controller);
  ASSERT_EQ(r.errors.size(), 1u);
  // Only the start of the message is matched, leaving what follows it free to change.
  EXPECT_NE(r.errors[0].find("animations/panel.json: not valid JSON"), std::string::npos) << r.errors[0];
}

// Every problem of a file is reported at once, so one fix round suffices.
TEST(AnimatorController, ReportsAllErrors) {
  // Both keys of one curve hold a text where a number belongs. Two errors show that reading goes
  // on past a bad key, even within the same curve.
  AnimatorLoadResult r = AnimatorController::Parse(
      R"({"states": [{"name": "A", "clip": {"curves": [{"property": "alpha", "keys": [[0, "x"], [1, "y"]]}]}}]})",
      "a.json");
  EXPECT_EQ(r.errors.size(), 2u);
}

// Covers a path that climbs out at once, an absolute one, one that enters a folder before climbing
// out, and an empty one. The expected message is about the path itself, so it differs from the one
// for a file that cannot be read.
TEST(AnimatorController, LoadRefusesPathsOutsideAssets) {
  for (const char* path : {"../CMakeLists.txt", "/etc/passwd", "animations/../../x.json", ""}) {
    AnimatorLoadResult r = AnimatorController::Load(kAssets, path);
    EXPECT_FALSE(r.controller) << path;
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("expected a path inside the assets folder"), std::string::npos) << r.errors[0];
  }
}

// A path that is allowed but has no file behind it is reported as an error, with the relative path
// as the caller gave it and not the full path on disk.
TEST(AnimatorController, MissingFileNamesIt) {
  AnimatorLoadResult r = AnimatorController::Load(kAssets, "animations/nothing_here.json");
  EXPECT_FALSE(r.controller);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "animations/nothing_here.json: cannot read the file");
}

}  // namespace
}  // namespace airlift
