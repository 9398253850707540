#include "framework/ads/ads_system.h"

#include "engine/reflect/type_registry.h"
#include "framework/ads/fake_ads_provider.h"

namespace Template::Scripts::Ads {

static const airlift::TypeRegistration<AdsSystem> registration("AdsSystem");

std::unique_ptr<IAdsProvider> AdsSystem::_adsProvider;

AdsSystem::~AdsSystem() = default;

void AdsSystem::Describe(airlift::TypeBuilder<AdsSystem>& t) { t.Base<airlift::Behaviour>(); }

void AdsSystem::Awake() {
  if (!_adsProvider) Init();
}

void AdsSystem::Init() {
  InstallProvider(std::make_unique<FakeAdsProvider>());
  _adsProvider->Init();
}

void AdsSystem::InstallProvider(std::unique_ptr<IAdsProvider> provider) { _adsProvider = std::move(provider); }

bool AdsSystem::IsAvailable() const { return _adsProvider && _adsProvider->IsAvailable(); }

void AdsSystem::ShowAds(std::function<void(bool)> onFinish) {
  if (_current) StopRoutine(_current);
  _current = StartRoutine(Show(std::move(onFinish)));
}

// Runs to its end within its first step: a provider that shows its ad later answers through
// the callback, not through this routine.
airlift::Routine AdsSystem::Show(std::function<void(bool)> onFinish) {
  if (IsAvailable()) {
    _adsProvider->ShowAds([onFinish](bool success) {
      if (onFinish) onFinish(success);
    });
  } else if (onFinish) {
    onFinish(false);
  }
  co_return;
}

}  // namespace Template::Scripts::Ads
