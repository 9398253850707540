#pragma once

namespace Template::Scripts::TimeServices {

// Told by a MissingDetector how long the game was not running.
class IMissingHandler {
 public:
  virtual ~IMissingHandler() = default;
  // `secondMissing`: seconds since the last frame that ran, more than one.
  virtual void OnMissing(double secondMissing) = 0;
};

}  // namespace Template::Scripts::TimeServices
