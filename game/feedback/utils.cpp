#include "game/feedback/utils.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace {
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
}  // namespace

// Coroutine parameters are taken by value: the frame keeps its own copies while it waits.
airlift::Routine Utils::WaitWhile(bool variable, bool targetValue, std::function<void()> action) {
  while (variable != targetValue) co_await airlift::NextFrame{};
  action();
}

bool Utils::CompareVectors(const glm::vec3& vector1, const glm::vec3& vector2, float threshold) {
  const glm::vec3 d = vector1 - vector2;
  if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return true;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(vector2[i] - vector1[i]) > vector1[i] * threshold) return false;
  }
  return true;
}

std::mt19937& Utils::random() {
  // Made on first use; the seed only has to differ between runs.
  static std::mt19937 generator(
      static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
  return generator;
}

std::string Utils::RandomString(int length) {
  if (length < 0) {
    throw std::invalid_argument("Utils::RandomString: length must not be negative, got " + std::to_string(length));
  }
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string out(static_cast<size_t>(length), ' ');
  for (char& c : out) c = kAlphabet[pick(random())];
  return out;
}
