#pragma once

#include <cstdint>
#include <vector>

#include "engine/reflect/data_asset.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

// The tuning of one level: a data asset ("config/levels/level_01.json") that the game's
// GameConfig lists in level order. Numbers only; nothing writes them at run time.
class LevelConfig final : public airlift::DataAsset {
 public:
  int32_t ID = 0;       // nothing reads it; kept for the designer's own bookkeeping
  int32_t Revenue = 0;  // money added to the player's total when the level is won
  // Star thresholds: entry i is the number of attached bots needed for i + 1 stars. All zeros
  // means "not set": the stars then follow the number of bots left behind.
  std::vector<int32_t> BotsToSave{0, 0, 0};

  static void Describe(airlift::TypeBuilder<LevelConfig>& t);
};
