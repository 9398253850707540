#pragma once

#include <cstdint>
#include <string>

namespace Template::Scripts::Analytics {

// The analytics back end behind AnalyticsHandler. Level numbers are scene indices.
class IAnalytics {
 public:
  virtual ~IAnalytics() = default;
  virtual void Event(const std::string& id) = 0;
  virtual void StartLevel(std::int32_t level) = 0;
  virtual void CompleteLevel(std::int32_t level) = 0;
  virtual void FailLevel(std::int32_t level) = 0;
  virtual void Restart(std::int32_t level) = 0;
};

}  // namespace Template::Scripts::Analytics
