/*
 * Shows and hides the settings panel and keeps the haptic choice in the preferences. The button
 * handlers only store the choice; LateUpdate then reads it back through UpdateView, so the
 * pictures follow the store and not a copy held here. Without a preference store the switch reads
 * as on.
 */
#include "framework/settings/settings_handler.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/platform/open_url.h"
#include "engine/platform/preferences.h"
#include "engine/reflect/type_registry.h"
#include "framework/settings/ui_helper.h"

namespace Template::Scripts::Utils::SettingsTemplate {

static const airlift::TypeRegistration<SettingsHandler> registration("SettingsHandler");

void SettingsHandler::Describe(airlift::TypeBuilder<SettingsHandler>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_url", &SettingsHandler::_url);
  t.Field("_view", &SettingsHandler::_view);
  t.Field("_hapticOn", &SettingsHandler::_hapticOn);
  t.Field("_hapticOff", &SettingsHandler::_hapticOff);
  t.Method("OpenView", &SettingsHandler::OpenView);
  t.Method("OnEnableHaptic", &SettingsHandler::OnEnableHaptic);
  t.Method("OnDisableHaptic", &SettingsHandler::OnDisableHaptic);
  t.Method("OpenPrivacyPolicy", &SettingsHandler::OpenPrivacyPolicy);
}

bool SettingsHandler::IsHaptic(const airlift::Preferences* prefs) {
  return !prefs || prefs->GetInt(HapticId, 1) != 0;
}

void SettingsHandler::SetIsHaptic(airlift::Preferences* prefs, bool on) {
  if (prefs) prefs->SetInt(HapticId, on ? 1 : 0);
}

airlift::Preferences* SettingsHandler::Prefs() const {
  airlift::Engine* engine = GetEngine();
  return engine ? engine->FindService<airlift::Preferences>() : nullptr;
}

// OpenView does not refresh the pictures, so they are set here for the first opening.
void SettingsHandler::Awake() {
  CloseView();
  UpdateView();
}

void SettingsHandler::LateUpdate() {
  if (!_isOpen) return;
  airlift::Engine* engine = GetEngine();
  const airlift::Input* input = engine ? engine->FindService<airlift::Input>() : nullptr;
  if (!input || !input->GetMouseButtonUp(0)) return;
  // The click that opens the panel ends in a release seen here in the same frame, with _isOpen
  // already true. The pointer is then still over the button, and this test keeps the panel from
  // closing at once.
  if (!UiHelper::IsOnUi(*GetScene())) CloseView();
  UpdateView();
}

void SettingsHandler::OpenView() {
  if (_isOpen) {
    CloseView();
    return;
  }
  if (_view) _view->SetActive(true);
  _isOpen = true;
}

void SettingsHandler::CloseView() {
  if (_view) _view->SetActive(false);
  _isOpen = false;
}

// Shows one picture and hides the other, so the two never disagree when both are set.
void SettingsHandler::UpdateView() {
  const bool on = IsHaptic(Prefs());
  if (_hapticOn) _hapticOn->SetActive(on);
  if (_hapticOff) _hapticOff->SetActive(!on);
}

void SettingsHandler::OnEnableHaptic() { SetIsHaptic(Prefs(), true); }
void SettingsHandler::OnDisableHaptic() { SetIsHaptic(Prefs(), false); }

void SettingsHandler::OpenPrivacyPolicy() { airlift::OpenUrl(_url); }

}  // namespace Template::Scripts::Utils::SettingsTemplate
