#pragma once

#include <functional>
#include <memory>

#include "engine/core/behaviour.h"
#include "framework/ads/i_ads_provider.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

namespace Template::Scripts::Ads {

// The framework's ads facade. One provider serves the whole process: the first AdsSystem to
// wake installs it through Init(), and later ones, in later scenes too, keep it. A game
// installs its own network by deriving from AdsSystem and overriding Init().
class AdsSystem : public airlift::Behaviour {
 public:
  ~AdsSystem() override;

  // False while no provider is installed.
  bool IsAvailable() const;
  // Stops the previous show if it is still running, then shows an ad: onFinish gets the
  // provider's answer, or false at once when no ad is available. onFinish may be empty.
  void ShowAds(std::function<void(bool)> onFinish = {});

  static IAdsProvider* Provider() { return _adsProvider.get(); }
  // Forgets the installed provider, so that the next AdsSystem to wake installs one (tests).
  static void ResetProvider() { _adsProvider.reset(); }

  static void Describe(airlift::TypeBuilder<AdsSystem>& t);

 protected:
  // "When the component is created" is its first wake: a virtual call in a constructor would
  // never reach a derived Init.
  void Awake() override;
  // Installs a FakeAdsProvider and initialises it.
  virtual void Init();
  static void InstallProvider(std::unique_ptr<IAdsProvider> provider);

 private:
  airlift::Routine Show(std::function<void(bool)> onFinish);

  static std::unique_ptr<IAdsProvider> _adsProvider;  // process-wide by design
  airlift::RoutineHandle _current;
};

}  // namespace Template::Scripts::Ads
