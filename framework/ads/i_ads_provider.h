#pragma once

#include <functional>

namespace Template::Scripts::Ads {

// An ad network behind AdsSystem.
class IAdsProvider {
 public:
  virtual ~IAdsProvider() = default;
  virtual void Init() = 0;
  virtual bool IsAvailable() = 0;
  // Shows an ad; `onFinish(true)` when it was watched to its end. `onFinish` may be empty.
  virtual void ShowAds(std::function<void(bool)> onFinish) = 0;
};

}  // namespace Template::Scripts::Ads
