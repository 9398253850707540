#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

namespace airlift {

enum class PublisherEventKind { LevelStarted, LevelComplete, LevelFailed, LevelRestart, Interstitial };

struct PublisherEvent {
  PublisherEventKind kind;
  // Level events: the level number. Interstitial: the level of its request.
  std::int32_t level = 0;
  // Level events: the optional score.
  std::optional<std::int32_t> score;
  // Interstitial: the show call's own level argument (the game passes -1).
  std::int32_t showLevel = 0;

  bool operator==(const PublisherEvent&) const = default;
};

// What an interstitial is shown for.
struct InterstitialRequest {
  std::int32_t level = 0;
};

// The publisher's ads and analytics kit, as the desktop build has it: every level event and
// interstitial request is kept in memory in call order (tests read Events()) and appended as
// one JSON object per line to `events.jsonl` in the data directory, e.g.
//   {"event":"level_complete","level":3,"time":"2026-05-01T10:02:03.250Z"}
//   {"event":"interstitial","level":3,"show_level":-1,"time":"2026-05-01T10:02:03.250Z"}
// "event" is level_started, level_complete, level_failed, level_restart or interstitial;
// "score" appears only when one was given. No ad is shown on the desktop.
//
// The file only grows, by whole lines: a line that a killed earlier run left unfinished is
// closed before the next one is written, so every later line stays readable. A failed write
// keeps the lines in memory and retries with the next event; each kind of failure is logged
// once until a write succeeds. Main thread only.
class PublisherKit final : public EngineService {
 public:
  static constexpr std::string_view FileName = "events.jsonl";

  explicit PublisherKit(std::filesystem::path directory);
  ~PublisherKit() override;
  PublisherKit(const PublisherKit&) = delete;
  PublisherKit& operator=(const PublisherKit&) = delete;

  void LevelStarted(std::int32_t level, std::optional<std::int32_t> score = std::nullopt);
  void LevelComplete(std::int32_t level, std::optional<std::int32_t> score = std::nullopt);
  void LevelFailed(std::int32_t level, std::optional<std::int32_t> score = std::nullopt);
  void LevelRestart(std::int32_t level, std::optional<std::int32_t> score = std::nullopt);
  void ShowInterstitial(const InterstitialRequest& request, std::int32_t level);

  const std::vector<PublisherEvent>& Events() const { return _events; }
  const std::filesystem::path& FilePath() const { return _path; }
  // True when every event so far is in the file.
  bool Flushed() const { return _pending.empty(); }

  // "level_started", ... as the file spells it.
  static std::string_view KindName(PublisherEventKind kind);

 private:
  void Record(const PublisherEvent& event);
  void Flush();
  void ReportOnce(int error, const std::string& what);

  std::filesystem::path _path;
  std::vector<PublisherEvent> _events;
  std::string _pending;  // lines not yet in the file
  int _fd = -1;
  bool _checkedTail = false;
  std::set<int> _reported;  // errno values logged since the last good write
};

}  // namespace airlift
