/*
 * Tests how a PropertyBinding ties one animated property to the component field behind it. Bind
 * picks the carrier on a scene object, Write stores a vec4 there and Read fetches it back, so Bind
 * has to succeed before the other two have any effect. The parameterised suite takes a property, a
 * value and a direct field reader from a table, and the single tests cover the cases around it:
 * alpha falling back to a colour, a missing carrier, and a carrier destroyed while bound.
 */
#include "engine/animation/property_binding.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/animation/animation_stand_ins.h"

namespace airlift {
namespace {

// Each property lands in its own field of the component that carries it, and reads back.
struct FieldCase {
  // Becomes the test's name suffix, so it has to be unique in the table and made of letters and
  // digits.
  const char* name;
  AnimatedProperty property;
  // Components the property does not use are zero, because the test compares all four.
  glm::vec4 value;
  // Reads the field straight from the component, not through the binding, so that a Write and a
  // Read that are wrong in the same way cannot agree with each other.
  glm::vec4 (*field)(const SceneObject&);
};

// Dereferences without a check: the object must already carry a T.
template <class T>
const T& Carrier(const SceneObject& o) {
  return *o.GetComponent<T>();
}

class BoundProperty : public ::testing::TestWithParam<FieldCase> {};

TEST_P(BoundProperty, WritesItsFieldAndReadsItBack) {
  const FieldCase& c = GetParam();
  SceneObject object("Panel");
  // One object serves every case. It has both a FadePanel and a Tinted, so the alpha case also
  // shows that the fadable is preferred over the colour.
  object.AddComponent<FadePanel>();
  object.AddComponent<Tinted>();
  object.AddComponent<RectTransform>();
  PropertyBinding binding;
  ASSERT_TRUE(binding.Bind(object, c.property));
  binding.Write(c.value);
  EXPECT_LT(glm::length(c.field(object) - c.value), 1e-6f);
  // Starts at -1, which no case expects, so a Read that returns true without filling the value is
  // caught.
  glm::vec4 read(-1.0f);
  ASSERT_TRUE(binding.Read(read));
  EXPECT_LT(glm::length(read - c.value), 1e-6f);
}

// Shared by the value written and the value expected, and not the identity, so a write that does
// nothing would fail.
const glm::quat kTurn = QuatFromEuler({0, 0, 30});

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundProperty,
    ::testing::Values(
        FieldCase{"Position",
                  AnimatedProperty::LocalPosition,
                  {1, 2, 3, 0},
                  [](const SceneObject& o) { return glm::vec4(o.GetTransform().LocalPosition(), 0); }},
        FieldCase{"Rotation",
                  AnimatedProperty::LocalRotation,
                  {kTurn.x, kTurn.y, kTurn.z, kTurn.w},
                  [](const SceneObject& o) {
                    // Taken apart by name because glm's quaternion constructor puts w first, while
                    // the vec4 here holds x, y, z, w.
                    const glm::quat q = o.GetTransform().LocalRotation();
                    return glm::vec4(q.x, q.y, q.z, q.w);
                  }},
        FieldCase{"Scale",
                  AnimatedProperty::LocalScale,
                  {2, 3, 4, 0},
                  [](const SceneObject& o) { return glm::vec4(o.GetTransform().LocalScale(), 0); }},
        FieldCase{"Color",
                  AnimatedProperty::Color,
                  {0.1f, 0.2f, 0.3f, 0.4f},
                  [](const SceneObject& o) {
                    const Color c = Carrier<Tinted>(o).color;
                    return glm::vec4(c.r, c.g, c.b, c.a);
                  }},
        FieldCase{"AlphaOfAFadable",
                  AnimatedProperty::Alpha,
                  {0.25f, 0, 0, 0},
                  [](const SceneObject& o) { return glm::vec4(Carrier<FadePanel>(o).alpha, 0, 0, 0); }},
        FieldCase{"Active", AnimatedProperty::Active, glm::vec4(0.0f),
                  [](const SceneObject& o) { return glm::vec4(o.ActiveSelf() ? 1.0f : 0.0f, 0, 0, 0); }},
        FieldCase{"SizeDelta",
                  AnimatedProperty::SizeDelta,
                  {300, 150, 0, 0},
                  [](const SceneObject& o) { return glm::vec4(Carrier<RectTransform>(o).sizeDelta, 0, 0); }},
        FieldCase{"AnchorMin",
                  AnimatedProperty::AnchorMin,
                  {0.25f, 0.5f, 0, 0},
                  [](const SceneObject& o) { return glm::vec4(Carrier<RectTransform>(o).anchorMin, 0, 0); }},
        FieldCase{"AnchorMax",
                  AnimatedProperty::AnchorMax,
                  {0.75f, 1, 0, 0},
                  [](const SceneObject& o) { return glm::vec4(Carrier<RectTransform>(o).anchorMax, 0, 0); }},
        FieldCase{"AnchoredPosition",
                  AnimatedProperty::AnchoredPosition,
                  {-40, 900, 0, 0},
                  [](const SceneObject& o) { return glm::vec4(Carrier<RectTransform>(o).anchoredPosition, 0, 0); }}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// The value written is 0.25 in all four channels, so a binding that stored more than alpha would
// also change the 0.5, 0.6 and 0.7 of the other channels.
TEST(PropertyBinding, AlphaWithoutAFadableIsTheColoursAlpha) {
  SceneObject object("Image");
  Tinted& tint = object.AddComponent<Tinted>();
  tint.color = {0.5f, 0.6f, 0.7f, 1.0f};
  PropertyBinding binding;
  ASSERT_TRUE(binding.Bind(object, AnimatedProperty::Alpha));
  binding.Write(glm::vec4(0.25f));
  EXPECT_EQ(tint.color, (Color{0.5f, 0.6f, 0.7f, 0.25f}));
}

TEST(PropertyBinding, AnObjectWithoutTheCarrierDoesNotBind) {
  SceneObject object("Bare");
  for (AnimatedProperty p : {AnimatedProperty::Color, AnimatedProperty::Alpha, AnimatedProperty::SizeDelta,
                             AnimatedProperty::AnchoredPosition}) {
    // A new binding for each property, so that no earlier one can influence the result.
    PropertyBinding binding;
    EXPECT_FALSE(binding.Bind(object, p)) << PropertyName(p);
    // Left unset on purpose: Read must return false, and the value is not looked at.
    glm::vec4 v;
    EXPECT_FALSE(binding.Read(v));
    binding.Write(glm::vec4(1.0f));  // nothing to write to; no harm
  }
  EXPECT_STREQ(PropertyBinding::Requirement(AnimatedProperty::SizeDelta), "a RectTransform");
}

// The checks come one frame after Destroy, when the component must be gone. From then on `rect`
// must not be used, while the binding has to notice the loss by itself: Read returns false and
// Write does nothing.
TEST_F(AnimatorTest, ABindingOutlivesItsTarget) {
  SceneObject& object = scene.CreateObject("Panel");
  RectTransform& rect = object.AddComponent<RectTransform>();
  PropertyBinding binding;
  ASSERT_TRUE(binding.Bind(object, AnimatedProperty::SizeDelta));
  scene.Destroy(rect);
  Frames(1);
  glm::vec4 v;
  EXPECT_FALSE(binding.Read(v));
  binding.Write(glm::vec4(1.0f));
}

}  // namespace
}  // namespace airlift
