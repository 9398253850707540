#include "engine/reflect/field_codec.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/transform.h"
#include "engine/platform/portable.h"

namespace airlift {

std::string JsonTypeName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::string: return "a text";
    case nlohmann::json::value_t::boolean: return "true/false";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "something else";
  }
}

bool ReadFloats(const nlohmann::json& value, float* out, int count, FieldReader& reader) {
  if (!value.is_array() || static_cast<int>(value.size()) != count) {
    reader.Error("expected a list of " + std::to_string(count) + " numbers, found " +
                 (value.is_array() ? "a list of " + std::to_string(value.size()) : JsonTypeName(value)));
    return false;
  }
  // Checked whole first: a refused list leaves `out` as it was.
  for (int i = 0; i < count; ++i) {
    const nlohmann::json& item = value[static_cast<size_t>(i)];
    float number = 0.0f;
    if (!item.is_number()) {
      reader.Error("expected a number at [" + std::to_string(i) + "], found " + JsonTypeName(item));
      return false;
    }
    if (!NumberToFloat(item, number)) {
      reader.Error("number out of range for a float at [" + std::to_string(i) + "]: " + item.dump());
      return false;
    }
  }
  for (int i = 0; i < count; ++i) NumberToFloat(value[static_cast<size_t>(i)], out[i]);
  return true;
}

bool NumberToFloat(const nlohmann::json& value, float& out) {
  if (!value.is_number()) return false;
  const double number = value.get<double>();
  if (!std::isfinite(number) || std::abs(number) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(number);
  return true;
}

bool ReadQuatEuler(const nlohmann::json& value, glm::quat& out, FieldReader& reader) {
  if (value.is_array() && value.size() == 4) {
    float q[4];
    if (!ReadFloats(value, q, 4, reader)) return false;
    out = glm::normalize(glm::quat(q[3], q[0], q[1], q[2]));
    return true;
  }
  float e[3];
  if (!ReadFloats(value, e, 3, reader)) return false;
  out = QuatFromEuler({e[0], e[1], e[2]});
  return true;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

bool ReadColor(const nlohmann::json& value, Color& out, FieldReader& reader) {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if ((text.size() == 7 || text.size() == 9) && text[0] == '#') {
      float channels[4] = {1, 1, 1, 1};
      bool ok = true;
      for (size_t i = 1, c = 0; i + 1 < text.size() + 1 && i < text.size(); i += 2, ++c) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) ok = false;
        channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        out = {channels[0], channels[1], channels[2], channels[3]};
        return true;
      }
    }
    reader.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + text + "\"");
    return false;
  }
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    if (!ReadFloats(value, c, static_cast<int>(value.size()), reader)) return false;
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  reader.Error("expected a colour \"#rrggbb\", found " + JsonTypeName(value));
  return false;
}

namespace {

// Integral values below 2^53 are held exactly by a double and print without a fraction.
constexpr double kLargestExactInteger = 9007199254740992.0;

template <class T>
bool WriteShortest(T value, nlohmann::json& out, FieldWriter& writer) {
  if (!std::isfinite(value)) {
    writer.Error("not a finite number");
    return false;
  }
  if (value == std::trunc(value) && std::abs(value) < kLargestExactInteger) {
    out = static_cast<int64_t>(value);  // also turns -0 into 0
    return true;
  }
  // The JSON library prints a double with the fewest digits that read back as that double;
  // a float widened as it is would show its binary tail (0.05f as 0.05000000074505806), so go
  // through the float's own shortest text.
  char text[32];
  char* end = ShortestText(text, text + sizeof(text), value);
  out = std::strtod(std::string(text, end ? end : text).c_str(), nullptr);
  return true;
}

}  // namespace

bool WriteNumber(float value, nlohmann::json& out, FieldWriter& writer) { return WriteShortest(value, out, writer); }
bool WriteNumber(double value, nlohmann::json& out, FieldWriter& writer) { return WriteShortest(value, out, writer); }

bool WriteFloats(const float* values, int count, nlohmann::json& out, FieldWriter& writer) {
  out = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    nlohmann::json number;
    if (!WriteNumber(values[i], number, writer)) return false;
    out.push_back(std::move(number));
  }
  return true;
}

bool WriteColor(const Color& value, nlohmann::json& out, FieldWriter& writer) {
  const float channels[4] = {value.r, value.g, value.b, value.a};
  // Hex only when it reads back as exactly the same colour; otherwise the list form, which
  // keeps every bit.
  bool hex = true;
  int bytes[4];
  for (int i = 0; i < 4; ++i) {
    const float scaled = std::round(channels[i] * 255.0f);
    bytes[i] = static_cast<int>(scaled);
    hex = hex && scaled >= 0.0f && scaled <= 255.0f && static_cast<float>(bytes[i]) / 255.0f == channels[i];
  }
  const int count = value.a == 1.0f ? 3 : 4;
  if (hex) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (int i = 0; i < count; ++i) {
      text += kDigits[bytes[i] / 16];
      text += kDigits[bytes[i] % 16];
    }
    out = text;
    return true;
  }
  return WriteFloats(channels, count, out, writer);
}

bool WriteQuatEuler(const glm::quat& value, nlohmann::json& out, FieldWriter& writer) {
  // The inverse of QuatFromEuler (R = Ry * Rx * Rz), in double and with x from atan2 rather
  // than asin: EulerFromQuat's float path folds every pitch within a quarter degree of 90
  // into the gimbal case, which would write a visibly different rotation.
  const glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(value)));
  const double sx = -m[2][1];
  const double cx = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
  double radians[3];
  radians[0] = std::atan2(sx, cx);
  if (cx > 1e-12) {
    radians[1] = std::atan2(m[2][0], m[2][2]);
    radians[2] = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: z folds into y.
    radians[1] = std::atan2(-m[0][2], m[0][0]);
    radians[2] = 0.0;
  }
  out = nlohmann::json::array();
  for (int i = 0; i < 3; ++i) {
    double d = std::round(radians[i] * (180.0 / 3.14159265358979323846) * 1e4) / 1e4;
    if (d <= -180.0) d += 360.0;
    nlohmann::json number;
    if (!WriteNumber(d, number, writer)) return false;
    out.push_back(std::move(number));
  }
  return true;
}

}  // namespace airlift
