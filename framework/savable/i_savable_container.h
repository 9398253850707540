#pragma once

#include <cstdint>

#include "framework/savable/data_source.h"

namespace Template::Scripts::Savable {

// What the save thread reads from its store. Both calls are safe from any thread.
class ISavableContainer {
 public:
  virtual ~ISavableContainer() = default;
  // Change counter: grows by one with every Save and Delete.
  virtual std::uint64_t SavedTimes() const = 0;
  // A copy of the entries taken in one piece, so every count matches its arrays. It holds at
  // least the changes counted by an earlier SavedTimes() read.
  virtual Savable::DataSource DataSource() const = 0;
};

}  // namespace Template::Scripts::Savable
