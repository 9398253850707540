#pragma once

#include <string>

#include "engine/core/object.h"

namespace airlift {

// Base of tuning assets kept in their own JSON file ({"type": "GameConfig", ...fields}) and
// shared by every field that names the same path.
class DataAsset : public Object {
 public:
  // Path under the assets folder it was loaded from; empty when built in code.
  std::string assetPath;
};

}  // namespace airlift
