#pragma once

#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace airlift {
class Preferences;
class SceneObject;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Utils::SettingsTemplate {

// Drives the settings panel: opens and closes it, shows the haptic switch in its position,
// keeps the player's haptic choice in the preference store and opens the privacy policy.
//
// The panel starts closed whatever the scene says. While it is open, a release of the primary
// pointer outside every UI element closes it, and every release refreshes the switch pictures;
// the buttons' clicks (step 4 of the frame) have run by then, since this happens in LateUpdate.
// While it is closed, releases do nothing here.
class SettingsHandler final : public airlift::Behaviour {
 public:
  // Preference key of the haptic choice: 1 on, 0 off.
  static constexpr std::string_view HapticId = "Haptic";

  // The haptic switch: the stored integer is not 0, or there is none (haptics start on).
  // Without a store it is on.
  static bool IsHaptic(const airlift::Preferences* prefs);
  // Stores 1 or 0; without a store the choice is dropped.
  static void SetIsHaptic(airlift::Preferences* prefs, bool on);

  // Bound to the settings button: opens the panel, or closes it when it is open. Leaves the
  // switch pictures as they are.
  void OpenView();
  // Bound to the switch's buttons; the pictures follow at the end of the frame.
  void OnEnableHaptic();
  void OnDisableHaptic();
  // Bound to the privacy-policy button. Only http and https addresses are opened (OpenUrl).
  void OpenPrivacyPolicy();

  bool IsOpen() const { return _isOpen; }
  const std::string& Url() const { return _url; }

  void LateUpdate() override;

  static void Describe(airlift::TypeBuilder<SettingsHandler>& t);

 protected:
  void Awake() override;

 private:
  void CloseView();
  void UpdateView();
  airlift::Preferences* Prefs() const;

  // A setting of the scene, not of the code.
  std::string _url;
  airlift::Ref<airlift::SceneObject> _view;
  airlift::Ref<airlift::SceneObject> _hapticOn;
  airlift::Ref<airlift::SceneObject> _hapticOff;
  bool _isOpen = false;
};

}  // namespace Template::Scripts::Utils::SettingsTemplate
