/*
 * Checks how reflected fields are read from JSON and written back. CodecProbe registers a set of
 * fields of different kinds, and the tests fetch a field's FieldInfo from the type registry by
 * name and call its read and write functions directly. StubReader and StubWriter supply the
 * references, assets and templates that those functions ask for, and collect error messages. The
 * writer refers to the reader's `hand` object, so a reference that one resolves is recognized by
 * the other.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/object_template.h"
#include "engine/core/component.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

using nlohmann::json;

enum class Gait { Walk, Run };

// Adds no fields, since the tests deal with an asset only through its path.
class CodecAsset : public DataAsset {};

// One registered field of each kind the codecs know.
class CodecProbe : public Component {
 public:
  bool flag = false;
  int count = 0;
  uint64_t seed = 0;
  float speed = 0.0f;
  double precise = 0.0;
  std::string label;
  glm::vec2 size{0.0f};
  glm::vec3 position{0.0f};
  glm::vec4 plane{0.0f};
  // The glm constructor takes w first, so this is the identity. The JSON form with four numbers
  // puts w last.
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Color color;
  Gait gait = Gait::Walk;
  Ref<SceneObject> target;
  std::shared_ptr<CodecAsset> config;
  std::shared_ptr<const ObjectTemplate> spawn;
  std::vector<float> weights;
  std::vector<glm::vec3> poses;
  std::vector<std::string> names;

  // The tests find fields by the names given here; Field() throws for a name that is not
  // registered.
  static void Describe(TypeBuilder<CodecProbe>& t) {
    t.Base<Component>()
        .Field("flag", &CodecProbe::flag)
        .Field("count", &CodecProbe::count)
        .Field("seed", &CodecProbe::seed)
        .Field("speed", &CodecProbe::speed)
        .Field("precise", &CodecProbe::precise)
        .Field("label", &CodecProbe::label)
        .Field("size", &CodecProbe::size)
        .Field("position", &CodecProbe::position)
        .Field("plane", &CodecProbe::plane)
        .Field("rotation", &CodecProbe::rotation)
        .Field("color", &CodecProbe::color)
        .Field("gait", &CodecProbe::gait)
        .Field("target", &CodecProbe::target)
        .Field("config", &CodecProbe::config)
        .Field("spawn", &CodecProbe::spawn)
        .Field("weights", &CodecProbe::weights)
        .Field("poses", &CodecProbe::poses)
        .Field("names", &CodecProbe::names);
  }
};

// Namespace-scope objects, so both types are registered before a test looks them up.
const TypeRegistration<CodecAsset> assetRegistration("CodecAsset");
const TypeRegistration<CodecProbe> probeRegistration("CodecProbe");

}  // namespace

// A specialization has to stand in a namespace that encloses its template, so the unnamed
// namespace is closed before it and reopened after it.
template <>
struct EnumNames<Gait> {
  static constexpr std::pair<Gait, const char*> names[] = {{Gait::Walk, "Walk"}, {Gait::Run, "Run"}};
};

namespace {

// Assets and templates by path, references to one object named "bot1/Hand".
class StubReader final : public FieldReader {
 public:
  // Messages are kept instead of thrown, so a failed read can be printed together with its
  // reasons.
  void Error(const std::string& message) override { errors.push_back(message); }
  void PushPath(const std::string&) override {}
  void PopPath() override {}
  // Resolves during the call itself, with `pick` choosing what to take from `hand`. Any other text
  // assigns nothing and reports no error.
  void ResolveReference(const std::string& text, const std::string&, std::function<Object*(SceneObject&)> pick,
                        std::function<void(Object*)> assign) override {
    if (text == "bot1/Hand") assign(pick(hand));
  }
  // Opens no file: whatever the path, a new asset comes back. Storing the path on it is what lets
  // the field be written again as the same text.
  std::shared_ptr<Object> LoadAsset(const std::string& path, const TypeInfo&) override {
    auto asset = std::make_shared<CodecAsset>();
    asset->assetPath = path;
    return asset;
  }
  std::shared_ptr<const ObjectTemplate> LoadTemplate(const std::string& path) override {
    return std::make_shared<const ObjectTemplate>(path, std::make_unique<SceneObject>());
  }

  SceneObject hand{"Hand"};
  std::vector<std::string> errors;
};

// Counterpart of StubReader: turns objects back into the text they were read from. It keeps a
// reference to `hand`, which must outlive it.
class StubWriter final : public FieldWriter {
 public:
  explicit StubWriter(const SceneObject& hand) : _hand(hand) {}
  void Error(const std::string& message) override { errors.push_back(message); }
  std::optional<std::string> ReferenceText(const Object& target, const std::function<Object*(SceneObject&)>&) override {
    // Compares addresses, not names, so another object called "Hand" would still be unknown.
    if (&target == &_hand) return "bot1/Hand";
    Error("unknown target");
    return std::nullopt;
  }
  std::string TemplatePath(const ObjectTemplate& objectTemplate) override { return objectTemplate.Path(); }

  std::vector<std::string> errors;

 private:
  const SceneObject& _hand;
};

class FieldCodecTest : public ::testing::Test {
 protected:
  // Throws on a missing field because the function returns a reference and would have nothing to
  // refer to. A field without a write function is refused as well, since calling it would fail.
  const FieldInfo& Field(const std::string& name) {
    const FieldInfo* field = TypeRegistry::Instance().Find<CodecProbe>()->FindField(name);
    if (!field || !field->write) throw std::runtime_error("no writable field " + name);
    return *field;
  }
  // Reads `value` into a fresh probe's field and writes it back.
  json RoundTrip(const std::string& name, const json& value) {
    // A new probe for each call, so a value left by an earlier read cannot make a later one pass.
    CodecProbe probe;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return the JSON.
    EXPECT_TRUE(Field(name).read(probe, value, reader)) << ::testing::PrintToString(reader.errors);
    json out;
    EXPECT_TRUE(Field(name).write(probe, out, writer)) << ::testing::PrintToString(writer.errors);
    return out;
  }

  StubReader reader;
  // Members are initialized in the order they are declared, so `reader` has to stay above
  // `writer`, which binds to its `hand`.
  StubWriter writer{reader.hand};
};

TEST_F(FieldCodecTest, EveryKindWritesTheShortFormItReads) {
  struct Case {
    const char* field;
    const char* read;
    const char* written;  // null: as read
  };
  // Some entries sit on limits. The seed is 2^64 - 1, which a double cannot hold exactly. Near
  // 123456789 floats are 8 apart, so it becomes 15432099 * 8 = 123456792. A rotation with three
  // numbers is in degrees, and one with four is a quaternion: z = w = 0.70710678 is a turn of 90
  // degrees about z.
  const Case cases[] = {
      {"flag", "true", nullptr},
      {"count", "-7", nullptr},
      {"seed", "18446744073709551615", nullptr},
      {"speed", "0.05", nullptr},  // not 0.05000000074505806
      {"speed", "18.0", "18"},
      {"speed", "-0.0", "0"},
      {"speed", "1e-7", nullptr},
      {"speed", "123456789", "123456792"},  // the float nearest
      {"precise", "0.1", nullptr},
      {"label", "\"a \\\"quoted\\\" name\"", nullptr},
      {"size", "[0.5, 2]", nullptr},
      {"position", "[0, 6, 18]", nullptr},
      {"plane", "[1, -2.25, 3, 0.125]", nullptr},
      {"rotation", "[-8, 0, 0]", nullptr},
      {"rotation", "[10, 20, 30]", nullptr},
      {"rotation", "[0, 0, 0.70710678, 0.70710678]", "[0, 0, 90]"},  // a quaternion [x, y, z, w]
      {"rotation", "[0, 270, 0]", "[0, -90, 0]"},
      {"rotation", "[0, 180, 0]", nullptr},
      {"color", "\"#8a9bb0\"", nullptr},
      {"color", "\"#FF000080\"", "\"#ff000080\""},
      {"color", "[1, 1, 1]", "\"#ffffff\""},
      {"color", "[0.5, 0.25, 1]", nullptr},  // 0.5 is no whole step of 1/255: kept exact
      {"gait", "\"Run\"", nullptr},
      {"gait", "1", "\"Run\""},
      {"target", "\"bot1/Hand\"", nullptr},
      {"target", "null", nullptr},
      {"config", "\"config/game.json\"", nullptr},
      {"spawn", "\"templates/rope.json\"", nullptr},
      {"spawn", "null", nullptr},
      {"weights", "[]", nullptr},
      {"weights", "[1, 2.5]", nullptr},
      {"poses", "[[1, 2, 3], [0.1, 0, -4]]", nullptr},
      {"names", "[\"a\", \"b\"]", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.read);
    const json written = RoundTrip(c.field, json::parse(c.read));
    // Compares text because json's == treats 18 and 18.0 as equal, which would hide a number
    // written in the longer form.
    EXPECT_EQ(written.dump(), json::parse(c.written ? c.written : c.read).dump());
    // Written text reads back as itself.
    EXPECT_EQ(RoundTrip(c.field, written), written);
  }
}

TEST_F(FieldCodecTest, WrittenNumbersReadBackBitForBit) {
  // The fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> bits;
  int checked = 0;
  while (checked < 2000) {
    // Drawing bit patterns instead of values spreads the samples over all exponents and both
    // signs, from subnormal numbers to the largest floats.
    const uint32_t raw = bits(random);
    float value;
    std::memcpy(&value, &raw, sizeof(value));
    // Infinities and NaNs have no written form. They are skipped without being counted, so 2000
    // finite values are still checked.
    if (!std::isfinite(value)) continue;
    ++checked;
    const json written = RoundTrip("speed", value);
    CodecProbe probe;
    // Goes through dump and parse so that the printed digits are tested, not just the number held
    // in memory.
    ASSERT_TRUE(Field("speed").read(probe, json::parse(written.dump()), reader)) << written.dump();
    // Zero is the exception to the bitwise comparison: -0.0 is written as 0 and comes back without
    // its sign bit.
    ASSERT_EQ(std::memcmp(&probe.speed, &value, sizeof(value)) == 0 || (value == 0.0f && probe.speed == 0.0f), true)
        << written.dump() << " for " << value;
  }
}

TEST_F(FieldCodecTest, RotationsComeBackAsTheSameRotation) {
  // Several of these have x at or close to 90 or -90 degrees, where turns about y and z act on the
  // same axis and many angle triples describe one rotation. That is why the rotations are compared
  // and not the angles.
  for (const glm::vec3& degrees :
       {glm::vec3(-8, 0, 0), glm::vec3(33.3f, -120, 75), glm::vec3(89.9f, 10, 0), glm::vec3(90, 30, 0),
        glm::vec3(-90, 0, 45), glm::vec3(-89.99f, 20, 40), glm::vec3(-45, 179, -179), glm::vec3(0, 0, 180)}) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<float>{degrees.x, degrees.y, degrees.z}));
    CodecProbe probe;
    probe.rotation = QuatFromEuler(degrees);
    json written;
    ASSERT_TRUE(Field("rotation").write(probe, written, writer));
    CodecProbe read;
    ASSERT_TRUE(Field("rotation").read(read, written, reader));
    // Axes turned by both within 2e-5 (about a thousandth of a degree): a dot product of
    // quaternions near 1 could not see a tenth of a degree.
    for (const glm::vec3& axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)}) {
      // Two axes are enough: a rotation takes z to the cross product of where it takes x and y.
      const glm::vec3 difference = read.rotation * axis - probe.rotation * axis;
      EXPECT_LT(glm::length(difference), 2e-5f) << written.dump();
    }
  }
}

TEST_F(FieldCodecTest, ValuesWithoutAWrittenFormAreRefusedWithAReason) {
  CodecProbe probe;
  json out;
  probe.speed = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(Field("speed").write(probe, out, writer));
  probe.config = std::make_shared<CodecAsset>();  // made in code: no path
  EXPECT_FALSE(Field("config").write(probe, out, writer));
  // A different object from the reader's `hand`, so StubWriter has no text for it and its own
  // message is the one expected last.
  SceneObject stranger;
  probe.target = &stranger;
  EXPECT_FALSE(Field("target").write(probe, out, writer));
  // The writer keeps its errors across calls, so the list also proves that each of the three
  // refusals gave one reason, in this order.
  EXPECT_EQ(writer.errors,
            (std::vector<std::string>{"not a finite number", "the asset was made in code and has no file to name",
                                      "unknown target"}));
}

}  // namespace
}  // namespace airlift
