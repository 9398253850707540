#pragma once

#include <cstdint>

namespace Template::Scripts::Bonus {

// The game's stored totals that the offline bonus adds to.
class ISavableOfflineData {
 public:
  virtual ~ISavableOfflineData() = default;
  virtual std::uint64_t Gold() const = 0;
  virtual void SetGold(std::uint64_t value) = 0;
  virtual std::uint64_t Diamond() const = 0;
  virtual void SetDiamond(std::uint64_t value) = 0;
  virtual std::uint64_t Score() const = 0;
  virtual void SetScore(std::uint64_t value) = 0;
};

}  // namespace Template::Scripts::Bonus
