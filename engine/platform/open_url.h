#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace airlift {

// Starts a program with its arguments (argv[0] is the program) without waiting; false when it
// could not be started. Never through a shell.
using ProgramLauncher = std::function<bool(const std::vector<std::string>& argv)>;

// True for an address OpenUrl opens: the scheme http or https (any case), "://", a host, at
// most MaxUrlLength bytes, and no spaces or control characters. Otherwise `reason` says why.
bool IsOpenableUrl(std::string_view url, std::string* reason = nullptr);
inline constexpr size_t MaxUrlLength = 8192;

// Opens a web page in the desktop's browser: `xdg-open URL`, the URL being its one and only
// argument. Anything but an http or https address is refused with a warning in the log, so
// that an address from data can never run a file or a local handler. False when refused or
// when the launcher failed (logged). Main thread.
bool OpenUrl(std::string_view url);
// The same through `launcher` (tests, other desktops).
bool OpenUrl(std::string_view url, const ProgramLauncher& launcher);

// Replaces the launcher that OpenUrl(url) uses, process-wide, and returns the previous one;
// an empty launcher restores the default (SpawnDetached). Lets tests and tools see what would
// be opened without starting anything.
ProgramLauncher SetUrlLauncher(ProgramLauncher launcher);

}  // namespace airlift
