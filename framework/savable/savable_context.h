#pragma once

#include <string>

namespace Template::Scripts::Savable {

// Where a store keeps its file; chosen by whoever creates the store.
struct SavableContext {
  std::string SourceFilePath;
};

}  // namespace Template::Scripts::Savable
