/*
 * Counts the light impacts recorded by the engine's haptics service to check the single pulse and
 * the one-second buzz. The buzz is a routine: a host behaviour starts it, the harness steps
 * frames, and the growth of the count in each frame is compared with what is expected. The fixture
 * tests write the haptic setting straight to the preferences, while the last test reaches it by
 * tapping through the settings panel.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/platform/haptics.h"
#include "engine/platform/preferences.h"
#include "framework/settings/settings_handler.h"
#include "game/feedback/haptic_handler.h"
#include "tests/framework/settings/settings_panel_fixture.h"
#include "tests/support/scene_harness.h"

namespace {

using Template::Scripts::Utils::SettingsTemplate::SettingsHandler;

// Routines need a behaviour to run on; this one adds nothing of its own.
class Host : public airlift::Behaviour {};

class HapticHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pulses() uses the service without checking for null, so one has to be in place before the
    // first count. An existing service is kept.
    if (!engine().FindService<airlift::Haptics>()) engine().SetService(std::make_unique<airlift::Haptics>());
    host = &harness.NewScene().CreateObject("host").AddComponent<Host>();
    harness.Step();
  }
  airlift::Engine& engine() { return harness.GetEngine(); }
  // A running total. Each test gets a new fixture and harness, which is why a test can expect
  // exactly 1 after its first pulse.
  std::uint64_t Pulses() { return engine().FindService<airlift::Haptics>()->LightImpactCount(); }
  void SetHaptic(bool on) { SettingsHandler::SetIsHaptic(&harness.GetRuntime().Prefs(), on); }

  // Pulses in each frame from the routine's start (index 0: the starting call) for `frames`
  // frames after it.
  std::vector<std::uint64_t> PulsesPerFrame(int frames, std::function<void(int frame)> beforeFrame = {}) {
    std::vector<std::uint64_t> perFrame;
    std::uint64_t last = Pulses();
    // The routine runs up to its first wait inside this call, so its first pulse comes before any
    // frame is stepped.
    host->StartRoutine(HapticHandler::LongHaptic(&engine()));
    perFrame.push_back(Pulses() - last);
    last = Pulses();
    for (int frame = 1; frame <= frames; ++frame) {
      // Calling an empty std::function throws, hence the test. The hook runs before the step, so a
      // setting changed at frame 10 is in place when the routine resumes in that frame.
      if (beforeFrame) beforeFrame(frame);
      harness.Step();
      perFrame.push_back(Pulses() - last);
      last = Pulses();
    }
    // Holds frames + 1 entries, because the starting call has its own.
    return perFrame;
  }

  airlift::testing::SceneHarness harness;
  Host* host = nullptr;
};

TEST_F(HapticHandlerTest, ASmallPulseFollowsTheSwitchAtEveryCall) {
  HapticHandler::SmallHaptic(&engine());  // no entry: on
  EXPECT_EQ(Pulses(), 1u);
  SetHaptic(false);
  HapticHandler::SmallHaptic(&engine());
  EXPECT_EQ(Pulses(), 1u);
  SetHaptic(true);
  HapticHandler::SmallHaptic(&engine());
  EXPECT_EQ(Pulses(), 2u);
  // Without an engine the call has to return quietly and add no pulse.
  HapticHandler::SmallHaptic(nullptr);
  EXPECT_EQ(Pulses(), 2u);
}

// One pulse at once, then one a frame while the summed frame steps are below one second: at
// 1/60 s a frame that is 60 pulses, give or take the one that float rounding of the sum decides.
TEST_F(HapticHandlerTest, TheLongBuzzPulsesEveryFrameForOneSecond) {
  // Two seconds of frames, twice the buzz, so the second half has to be silent.
  const std::vector<std::uint64_t> perFrame = PulsesPerFrame(120);
  size_t pulsing = 0;
  while (pulsing < perFrame.size() && perFrame[pulsing] == 1) ++pulsing;
  EXPECT_GE(pulsing, 60u);
  EXPECT_LE(pulsing, 61u);
  for (size_t i = pulsing; i < perFrame.size(); ++i) EXPECT_EQ(perFrame[i], 0u) << "frame " << i;
  // The routine has ended, and is not merely silent.
  EXPECT_EQ(host->GetScene()->Routines().RunningCount(), 0u);
}

TEST_F(HapticHandlerTest, TheLongBuzzMeasuresScaledTime) {
  // At half speed a frame adds 1/120 s of scaled time, so one scaled second takes about 120
  // frames; the 180 stepped here leave a silent tail to check.
  engine().GetTime().SetTimeScale(0.5f);
  const std::vector<std::uint64_t> perFrame = PulsesPerFrame(180);
  size_t pulsing = 0;
  while (pulsing < perFrame.size() && perFrame[pulsing] == 1) ++pulsing;
  EXPECT_GE(pulsing, 120u);
  EXPECT_LE(pulsing, 121u);
  for (size_t i = pulsing; i < perFrame.size(); ++i) EXPECT_EQ(perFrame[i], 0u) << "frame " << i;
}

TEST_F(HapticHandlerTest, WithHapticsOffTheLongBuzzEndsWithoutAPulse) {
  SetHaptic(false);
  for (std::uint64_t n : PulsesPerFrame(5)) EXPECT_EQ(n, 0u);
  // After five frames the routine is already gone: it ends early and does not wait out a silent
  // second.
  EXPECT_EQ(host->GetScene()->Routines().RunningCount(), 0u);
}

TEST_F(HapticHandlerTest, SwitchingOffDuringTheBuzzDoesNotShortenIt) {
  // The reference run comes first because the second one leaves the switch off. Ninety frames let
  // each buzz finish, so the two do not overlap.
  const std::vector<std::uint64_t> untouched = PulsesPerFrame(90);
  const std::vector<std::uint64_t> switched = PulsesPerFrame(90, [this](int frame) {
    // Frame 10 falls well inside a buzz of about sixty frames.
    if (frame == 10) SetHaptic(false);
  });
  EXPECT_EQ(switched, untouched);
  // The single pulse, by contrast, reads the switch at once.
  const std::uint64_t before = Pulses();
  HapticHandler::SmallHaptic(&engine());
  EXPECT_EQ(Pulses(), before);
}

// The player's way: the panel's switch, then the game's events.
TEST(HapticsThroughThePanel, TheSwitchSilencesBothPulsesAndTurnsThemBackOn) {
  Template::Scripts::Utils::SettingsTemplate::test::SettingsPanelFixture panel;
  panel.Build();
  airlift::Engine& engine = panel.harness.GetEngine();
  if (!engine.FindService<airlift::Haptics>()) engine.SetService(std::make_unique<airlift::Haptics>());
  const airlift::Haptics& haptics = *engine.FindService<airlift::Haptics>();
  Host& host = panel.harness.ActiveScene().CreateObject("host").AddComponent<Host>();

  panel.harness.Tap(panel.SettingsButton);
  panel.harness.Tap(panel.HapticSwitch);
  // Read after the taps, so anything they might add to the count is left out.
  const std::uint64_t before = haptics.LightImpactCount();
  HapticHandler::SmallHaptic(&engine);
  host.StartRoutine(HapticHandler::LongHaptic(&engine));
  // Longer than the 61 frames a buzz can take, so it is over before the switch goes back on.
  panel.harness.Step(70);
  EXPECT_EQ(haptics.LightImpactCount(), before);

  panel.harness.Tap(panel.HapticSwitch);
  HapticHandler::SmallHaptic(&engine);
  EXPECT_EQ(haptics.LightImpactCount(), before + 1);
}

}  // namespace
