#pragma once

#include <cstdint>

namespace Template::Scripts::Bonus {

// For listeners of bonus increases (a counter animation, say). The services here do not call
// it; a game that wants the news implements and calls it where it credits.
class IOfflineBonusUpdater {
 public:
  virtual ~IOfflineBonusUpdater() = default;
  virtual void OnIncreaseGold(std::uint64_t amount) = 0;
  virtual void OnIncreaseDiamond(std::uint64_t amount) = 0;
  virtual void OnIncreaseScore(std::uint64_t amount) = 0;
};

}  // namespace Template::Scripts::Bonus
