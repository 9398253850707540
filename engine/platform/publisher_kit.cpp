/*
 * Turns level and interstitial calls into JSON lines at the end of a file. Each call passes
 * through Record, which keeps the event in memory, queues its line in _pending and runs Flush.
 * Flush opens the file on first need, inspects its last byte once, then drains the queue. Whatever
 * a failure leaves in _pending goes out first on the next event or at destruction.
 */
#include "engine/platform/publisher_kit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace airlift {
namespace {

std::string UtcNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Taken from the same clock reading as the seconds, so the fraction belongs to that second: 5250
  // ms since the epoch gives second 5 and 250.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

}  // namespace

PublisherKit::PublisherKit(std::filesystem::path directory) : _path(std::move(directory) / FileName) {}

PublisherKit::~PublisherKit() {
  if (!_pending.empty()) Flush();
  if (_fd >= 0) ::close(_fd);
}

std::string_view PublisherKit::KindName(PublisherEventKind kind) {
  switch (kind) {
    case PublisherEventKind::LevelStarted: return "level_started";
    case PublisherEventKind::LevelComplete: return "level_complete";
    case PublisherEventKind::LevelFailed: return "level_failed";
    case PublisherEventKind::LevelRestart: return "level_restart";
    case PublisherEventKind::Interstitial: return "interstitial";
  }
  return "unknown";
}

void PublisherKit::LevelStarted(std::int32_t level, std::optional<std::int32_t> score) {
  Record({PublisherEventKind::LevelStarted, level, score});
}
void PublisherKit::LevelComplete(std::int32_t level, std::optional<std::int32_t> score) {
  Record({PublisherEventKind::LevelComplete, level, score});
}
void PublisherKit::LevelFailed(std::int32_t level, std::optional<std::int32_t> score) {
  Record({PublisherEventKind::LevelFailed, level, score});
}
void PublisherKit::LevelRestart(std::int32_t level, std::optional<std::int32_t> score) {
  Record({PublisherEventKind::LevelRestart, level, score});
}
void PublisherKit::ShowInterstitial(const InterstitialRequest& request, std::int32_t level) {
  Record({PublisherEventKind::Interstitial, request.level, std::nullopt, level});
}

void PublisherKit::Record(const PublisherEvent& event) {
  _events.push_back(event);
  // The ordered type writes members in the order they are added here; the plain json type would
  // sort them by name.
  nlohmann::ordered_json line;
  line["event"] = KindName(event.kind);
  line["level"] = event.level;
  if (event.kind == PublisherEventKind::Interstitial) line["show_level"] = event.showLevel;
  if (event.score) line["score"] = *event.score;
  line["time"] = UtcNow();
  _pending += line.dump();
  _pending += '\n';
  Flush();
}

void PublisherKit::ReportOnce(int error, const std::string& what) {
  // Two ENOSPC failures in a row log once; an EIO after them logs again.
  if (!_reported.insert(error).second) return;
  Log::Error("publisher kit: cannot " + what + " '" + _path.string() + "': " + std::strerror(error) +
             "; events are kept and written later");
}

void PublisherKit::Flush() {
  if (_fd < 0) {
    _fd = ::open(_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0) return ReportOnce(errno, "open");
  }
  if (!_checkedTail) {
    // A run killed in the middle of a write can leave a line without its end.
    struct stat info {};
    if (::fstat(_fd, &info) != 0) return ReportOnce(errno, "inspect");
    if (info.st_size > 0) {
      const int reader = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
      char last = '\n';
      if (reader >= 0) {
        if (::pread(reader, &last, 1, info.st_size - 1) != 1) last = '\n';
        ::close(reader);
      }
      // Goes ahead of the queued lines, so a file ending in {"eve gets its line end before the
      // next object starts.
      if (last != '\n') _pending.insert(_pending.begin(), '\n');
    }
    // Must stay set: after a partial write the file ends mid-line by our own doing, and a second
    // check would split that line.
    _checkedTail = true;
  }
  while (!_pending.empty()) {
    const ssize_t written = ::write(_fd, _pending.data(), _pending.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return ReportOnce(errno, "append to");
    }
    // A write may take only part: with 100 bytes queued and 60 written, the other 40 stay for the
    // next pass.
    _pending.erase(0, static_cast<size_t>(written));
  }
  _reported.clear();
}

}  // namespace airlift
