/*
 * Checks that the haptics service counts the impacts asked for separately from those a device
 * played. It is run without a device, with a fake one that accepts or refuses, and with SDL's
 * gamepads. The fake writes each pulse into a vector owned by the test, which is then compared
 * with the service's two counters.
 */
#include "engine/platform/haptics.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/platform/gamepad_rumble.h"

namespace airlift {
namespace {

// The service takes ownership of the fake, so the pulses go to a vector outside it that the test
// can still read.
class FakeRumble final : public RumbleDevice {
 public:
  FakeRumble(bool accepts, std::vector<std::pair<float, std::uint32_t>>& pulses) : _accepts(accepts), _pulses(pulses) {}
  bool Pulse(float strength, std::uint32_t milliseconds) override {
    _pulses.emplace_back(strength, milliseconds);
    return _accepts;
  }

 private:
  bool _accepts;
  std::vector<std::pair<float, std::uint32_t>>& _pulses;
};

TEST(Haptics, CountsEveryLightImpactWithoutADevice) {
  Haptics haptics;
  for (int i = 0; i < 3; ++i) haptics.LightImpact();
  EXPECT_EQ(haptics.LightImpactCount(), 3u);
  EXPECT_EQ(haptics.PlayedCount(), 0u);
}

TEST(Haptics, CountsRequestsWhetherOrNotTheDevicePlaysThem) {
  for (bool accepts : {true, false}) {
    SCOPED_TRACE(accepts ? "device plays" : "device refuses");
    // Declared before the service so that it is destroyed after it; the fake holds a reference to
    // it.
    std::vector<std::pair<float, std::uint32_t>> pulses;
    Haptics haptics(std::make_unique<FakeRumble>(accepts, pulses));
    haptics.LightImpact();
    haptics.LightImpact();
    EXPECT_EQ(haptics.LightImpactCount(), 2u);
    // A refusal changes this count alone: both requests still reach the device.
    EXPECT_EQ(haptics.PlayedCount(), accepts ? 2u : 0u);
    ASSERT_EQ(pulses.size(), 2u);
    EXPECT_EQ(pulses[0].first, Haptics::LightStrength);
    EXPECT_EQ(pulses[0].second, Haptics::LightMilliseconds);
  }
}

// The test machines have no display and no gamepad: the service must still start, count, and
// leave SDL's video alone.
TEST(Haptics, GamepadRumbleWorksHeadless) {
  {
    auto haptics = Haptics::WithGamepads();
    for (int i = 0; i < 5; ++i) haptics->LightImpact();
    EXPECT_EQ(haptics->LightImpactCount(), 5u);
    // Just an upper bound, because a machine with a gamepad attached may play some of them.
    EXPECT_LE(haptics->PlayedCount(), 5u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  }
  // The subsystem is handed back when the service goes.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

}  // namespace
}  // namespace airlift
