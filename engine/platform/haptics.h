#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/engine.h"

namespace airlift {

// Hardware that can play a short vibration: a gamepad's rumble motors on the desktop.
class RumbleDevice {
 public:
  virtual ~RumbleDevice() = default;
  // Plays one pulse of `milliseconds` at `strength` (0..1) on a connected device. False when
  // nothing is connected or the device cannot rumble; the caller goes on either way.
  virtual bool Pulse(float strength, std::uint32_t milliseconds) = 0;
};

// The haptics service: the light-impact pulse the game asks for on its events. Every request
// is counted, device or not, so that headless runs and tests can see what was asked for.
// Whether the player switched haptics off is the caller's business; this plays what it is
// asked to. Main thread only.
class Haptics final : public EngineService {
 public:
  // A light impact is a short, soft tap rather than a buzz.
  static constexpr float LightStrength = 0.35f;
  static constexpr std::uint32_t LightMilliseconds = 30;

  // Without a device the pulses are only counted.
  explicit Haptics(std::unique_ptr<RumbleDevice> device = nullptr);
  ~Haptics() override;
  Haptics(const Haptics&) = delete;
  Haptics& operator=(const Haptics&) = delete;

  // Rumble through the first connected SDL game controller (GamepadRumble). Needs no window.
  static std::unique_ptr<Haptics> WithGamepads();

  void LightImpact();

  // Light impacts asked for since construction.
  std::uint64_t LightImpactCount() const { return _requested; }
  // Of those, the ones a device played.
  std::uint64_t PlayedCount() const { return _played; }

 private:
  std::unique_ptr<RumbleDevice> _device;
  std::uint64_t _requested = 0;
  std::uint64_t _played = 0;
};

}  // namespace airlift
