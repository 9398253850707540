#include "engine/reflect/field_codec.h"

#include <cctype>

#include "engine/core/transform.h"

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
  for (int i = 0; i < count; ++i) {
    if (!value[static_cast<size_t>(i)].is_number()) {
      reader.Error("expected a number at [" + std::to_string(i) + "], found " + JsonTypeName(value[static_cast<size_t>(i)]));
      return false;
    }
  }
  for (int i = 0; i < count; ++i) out[i] = value[static_cast<size_t>(i)].get<float>();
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

}  // namespace airlift
