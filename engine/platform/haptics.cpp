/*
 * LightImpact raises the request count first and the played count only when the device's pulse
 * returns true, so played never exceeds requested.
 */
#include "engine/platform/haptics.h"

#include "engine/platform/gamepad_rumble.h"

namespace airlift {

Haptics::Haptics(std::unique_ptr<RumbleDevice> device) : _device(std::move(device)) {}

Haptics::~Haptics() = default;

std::unique_ptr<Haptics> Haptics::WithGamepads() { return std::make_unique<Haptics>(std::make_unique<GamepadRumble>()); }

void Haptics::LightImpact() {
  ++_requested;
  if (_device && _device->Pulse(LightStrength, LightMilliseconds)) ++_played;
}

}  // namespace airlift
