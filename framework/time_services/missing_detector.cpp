/*
 * Turns the gap between a stored time and the clock into a report. The constructor joins the
 * TimeService, whose pass then calls OnUpdate; that reads the entry, tells the handlers about a
 * long gap and writes the new time back. Because the time is kept in the store and not in the
 * object, a gap can span two runs.
 */
#include "framework/time_services/missing_detector.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "framework/savable/savable_api.h"

namespace Template::Scripts::TimeServices {

MissingDetector::MissingDetector(Savable::SavableAPI& savableApi, TimeService& timeService, std::uint16_t saveId,
                                 Clock clock)
    : _savableApi(savableApi), _timeService(timeService), _id(saveId), _clock(std::move(clock)) {
  _timeService.Register(*this);
}

// The service holds plain pointers: a detector that goes must leave it.
MissingDetector::~MissingDetector() { _timeService.UnRegister(*this); }

void MissingDetector::Register(IMissingHandler& handler) { _list.push_back(&handler); }

void MissingDetector::UnRegister(IMissingHandler& handler) {
  auto it = std::find(_list.begin(), _list.end(), &handler);
  if (it != _list.end()) _list.erase(it);
}

void MissingDetector::OnUpdate(const float&) {
  const DateTime now = _clock();
  std::int64_t last = _savableApi.GetLong(_id, now.ticks);
  if (!DateTime::IsValid(last)) {
    if (!_warnedDamaged) {
      airlift::Log::Warning("MissingDetector: entry " + std::to_string(_id) + " holds " + std::to_string(last) +
                            ", which is no date; counting from now");
      _warnedDamaged = true;
    }
    last = now.ticks;
  }
  // Subtracts in whole ticks, then converts: 25,000,000 ticks give 2.5. A clock turned back gives
  // a negative number, which fails the test below.
  const double secondsMissing =
      static_cast<double>(now.ticks - last) / static_cast<double>(DateTime::TicksPerSecond);
  if (secondsMissing > 1.0) FireMissingEvent(secondsMissing);
  // Saved after the handlers ran, and also when nothing was reported, so the next gap counts from
  // this frame.
  _savableApi.SaveLong(_id, now.ticks);
}

void MissingDetector::FireMissingEvent(double secondsMissing) {
  // Indexed like TimeService: handlers may come and go while they are called.
  for (size_t i = 0; i < _list.size(); ++i) _list[i]->OnMissing(secondsMissing);
}

}  // namespace Template::Scripts::TimeServices
