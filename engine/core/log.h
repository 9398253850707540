#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace airlift {

enum class LogLevel { Info, Warning, Error };

// The debug log. Lines go to stderr unless a sink is installed (tests capture them).
// The sink is process-wide by design, as a debug log is; install it on the main thread.
class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  // Returns the previous sink; an empty sink restores stderr.
  static Sink SetSink(Sink sink);
};

// Captures log lines for the lifetime of the object (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    LogLevel level;
    std::string text;
  };
  const std::vector<Line>& Lines() const { return _lines; }
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear() { _lines.clear(); }

 private:
  static constexpr size_t kReservedLines = 256;
  std::vector<Line> _lines;
  Log::Sink _previous;
};

}  // namespace airlift
