/*
 * Checks how the haptic choice is stored and shown, and how the settings panel opens, closes and
 * hands over its privacy address. The parameterised cases and the plain store test look at the
 * preference itself. The panel tests build the template through SettingsPanelFixture, drive it
 * mostly with taps at fixed screen points, and compare the handler's state, the visible pictures
 * and the stored value. In the two address tests LauncherSpy takes the place of the program
 * launcher, and FieldWriter lets one of them overwrite the handler's address field.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/platform/open_url.h"
#include "engine/platform/preferences.h"
#include "engine/reflect/type_registry.h"
#include "tests/framework/settings/settings_panel_fixture.h"

namespace Template::Scripts::Utils::SettingsTemplate::test {
namespace {

// Records what OpenUrl would start, and puts the real launcher back afterwards.
class LauncherSpy {
 public:
  LauncherSpy() {
    // The lambda holds a pointer to this spy, so the spy must stay in place until its destructor
    // puts the old launcher back. Returning true reports a successful start although no program
    // runs.
    _previous = airlift::SetUrlLauncher([this](const std::vector<std::string>& argv) {
      launches.push_back(argv);
      return true;
    });
  }
  ~LauncherSpy() { airlift::SetUrlLauncher(_previous); }
  std::vector<std::vector<std::string>> launches;

 private:
  airlift::ProgramLauncher _previous;
};

struct StoredCase {
  const char* name;
  int stored;  // negative: no entry
  bool haptic;
};

class HapticPreference : public ::testing::TestWithParam<StoredCase> {};

TEST_P(HapticPreference, ReadsAnyValueButZeroAsOn) {
  airlift::testing::SceneHarness harness;
  airlift::Preferences& prefs = harness.GetRuntime().Prefs();
  // A negative case writes nothing, so the expected value then depends on how IsHaptic treats a
  // missing entry.
  if (GetParam().stored >= 0) prefs.SetInt(SettingsHandler::HapticId, GetParam().stored);
  EXPECT_EQ(SettingsHandler::IsHaptic(&prefs), GetParam().haptic);
}

TEST_P(HapticPreference, ThePanelStartsClosedShowingTheStoredChoice) {
  SettingsPanelFixture f;
  f.Build(GetParam().stored);
  // The template leaves the view active; waking closes it.
  EXPECT_FALSE(f.handler->IsOpen());
  EXPECT_FALSE(f.ViewShown());
  EXPECT_EQ(f.OnShown(), GetParam().haptic);
  EXPECT_EQ(f.OffShown(), !GetParam().haptic);
}

// The case name ends the test's name, as in Stored/HapticPreference.ReadsAnyValueButZeroAsOn/Zero,
// so it must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Stored, HapticPreference,
                         ::testing::Values(StoredCase{"NoEntry", -1, true}, StoredCase{"Zero", 0, false},
                                           StoredCase{"One", 1, true}, StoredCase{"Two", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HapticPreferenceStore, WritesOneOrZeroAndIsOnWithoutAStore) {
  airlift::testing::SceneHarness harness;
  airlift::Preferences& prefs = harness.GetRuntime().Prefs();
  SettingsHandler::SetIsHaptic(&prefs, false);
  // The fallback of -1 tells a written 0 from an entry that was never written.
  EXPECT_EQ(prefs.GetInt(SettingsHandler::HapticId, -1), 0);
  SettingsHandler::SetIsHaptic(&prefs, true);
  EXPECT_EQ(prefs.GetInt(SettingsHandler::HapticId, -1), 1);
  EXPECT_TRUE(SettingsHandler::IsHaptic(nullptr));
  SettingsHandler::SetIsHaptic(nullptr, false);  // dropped, no crash
}

class SettingsPanel : public ::testing::Test, protected SettingsPanelFixture {
 protected:
  // Build without an argument stores no entry, so these tests start with a closed panel and
  // haptics on.
  void SetUp() override { Build(); }
};

TEST_F(SettingsPanel, TheButtonOpensItAndATapOnTheWorldClosesIt) {
  harness.Tap(SettingsButton);
  EXPECT_TRUE(handler->IsOpen());
  EXPECT_TRUE(ViewShown());
  harness.Tap(World);
  EXPECT_FALSE(handler->IsOpen());
  EXPECT_FALSE(ViewShown());
}

// A release over any UI element keeps the panel open, even on another canvas.
TEST_F(SettingsPanel, ATapOnAnyUiKeepsItOpen) {
  harness.Tap(SettingsButton);
  for (glm::vec2 point : {PanelBackground, Hud, HapticSwitch, PrivacyButton}) {
    harness.Tap(point);
    EXPECT_TRUE(handler->IsOpen()) << point.x << ", " << point.y;
  }
}

TEST_F(SettingsPanel, TheButtonOrTheCloseButtonClosesAnOpenPanel) {
  // With SettingsButton as the closer the same point is tapped twice, so the button has to toggle.
  // Each round must end closed, or the next round's first tap would close the panel instead of
  // opening it.
  for (glm::vec2 closer : {SettingsButton, CloseButton}) {
    harness.Tap(SettingsButton);
    ASSERT_TRUE(handler->IsOpen());
    harness.Tap(closer);
    EXPECT_FALSE(handler->IsOpen()) << closer.x << ", " << closer.y;
    EXPECT_FALSE(ViewShown());
  }
}

TEST_F(SettingsPanel, TheSwitchTurnsHapticsOffAndOnAndTheStoreKeepsIt) {
  harness.Tap(SettingsButton);
  harness.Tap(HapticSwitch);
  // The click runs before the panel's end-of-frame step, so the pictures follow in that frame.
  EXPECT_FALSE(StoredHaptic());
  EXPECT_TRUE(OffShown());
  EXPECT_FALSE(OnShown());
  {
    // What the next run of the game will read.
    airlift::Preferences reopened(harness.DataDir());
    // A result of -1 would mean that the entry had not reached the data directory yet.
    EXPECT_EQ(reopened.GetInt(SettingsHandler::HapticId, -1), 0);
  }
  harness.Tap(HapticSwitch);  // now the off picture's button
  EXPECT_TRUE(StoredHaptic());
  EXPECT_TRUE(OnShown());
  EXPECT_FALSE(OffShown());
  EXPECT_EQ(harness.GetRuntime().Prefs().GetInt(SettingsHandler::HapticId, -1), 1);
  EXPECT_TRUE(handler->IsOpen());
}

TEST_F(SettingsPanel, PicturesFollowTheStoreOnlyOnAReleaseWhileOpen) {
  harness.GetRuntime().Prefs().SetInt(SettingsHandler::HapticId, 0);
  harness.Tap(World);  // closed: nothing happens here
  EXPECT_TRUE(OnShown());
  handler->OpenView();  // opening alone does not refresh
  harness.Step();
  EXPECT_TRUE(OnShown());
  handler->OnEnableHaptic();  // nor does the switch's call itself
  handler->OnDisableHaptic();
  harness.Step();
  EXPECT_TRUE(OnShown());
  // This point is inside the panel but on no button, so the release refreshes the pictures without
  // closing the panel or changing the choice.
  harness.Tap(PanelBackground);
  EXPECT_TRUE(OffShown());
  EXPECT_FALSE(OnShown());
}

TEST_F(SettingsPanel, ThePrivacyButtonOpensTheAddressOfTheScene) {
  LauncherSpy spy;
  harness.Tap(SettingsButton);
  harness.Tap(PrivacyButton);
  ASSERT_EQ(spy.launches.size(), 1u);
  // The launcher gets a whole argument list; the address is expected as its last element.
  EXPECT_EQ(spy.launches[0].back(), handler->Url());
  EXPECT_EQ(handler->Url().rfind("https://", 0), 0u) << handler->Url();
}

// Sets fields as a scene file would, for addresses the template does not hold.
class FieldWriter final : public airlift::FieldReader {
 public:
  void Error(const std::string& message) override { errors.push_back(message); }
  void PushPath(const std::string&) override {}
  void PopPath() override {}
  void ResolveReference(const std::string&, const std::string&, std::function<airlift::Object*(airlift::SceneObject&)>,
                        std::function<void(airlift::Object*)>) override {}
  std::shared_ptr<airlift::Object> LoadAsset(const std::string&, const airlift::TypeInfo&) override { return nullptr; }
  std::shared_ptr<const airlift::ObjectTemplate> LoadTemplate(const std::string&) override { return nullptr; }
  std::vector<std::string> errors;
};

TEST_F(SettingsPanel, AnAddressThatIsNotAWebPageIsNeverOpened) {
  // The field is looked up by its registered name, so renaming it without changing this string
  // stops the test at the null check.
  const airlift::FieldInfo* url = airlift::TypeRegistry::Instance().Find<SettingsHandler>()->FindField("_url");
  ASSERT_NE(url, nullptr);
  // In order: two other schemes, an empty address, a space inside, a leading dash and a command in
  // front of the address.
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "", "https://example.com/a b",
                              "-https://example.com", "xdg-open https://example.com"}) {
    // A new spy for each address keeps the launch list limited to that address.
    LauncherSpy spy;
    FieldWriter writer;
    ASSERT_TRUE(url->read(*handler, nlohmann::json(address), writer));
    handler->OpenPrivacyPolicy();
    EXPECT_TRUE(spy.launches.empty()) << address;
    EXPECT_TRUE(harness.Log().Contains("OpenUrl: refused")) << address;
    // Without clearing, the first refusal would satisfy the log check for the addresses after it.
    harness.Log().Clear();
  }
}

}  // namespace
}  // namespace Template::Scripts::Utils::SettingsTemplate::test
