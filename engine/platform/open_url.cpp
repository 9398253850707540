/*
 * Checks an address, then hands it as a single argument to a launcher. OpenUrl logs and refuses
 * what IsOpenableUrl rejects; otherwise it calls the launcher passed in, or the process-wide one
 * that Launcher holds and SetUrlLauncher swaps.
 */
#include "engine/platform/open_url.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/platform/detached_process.h"

namespace airlift {
namespace {

constexpr const char* Opener = "xdg-open";

bool DefaultLauncher(const std::vector<std::string>& argv) {
  std::string error;
  if (SpawnDetached(argv, &error)) return true;
  Log::Error("OpenUrl: " + error);
  return false;
}

// Built on first use, so it does not depend on the order in which static objects are initialized.
// The reference lets SetUrlLauncher assign to it.
ProgramLauncher& Launcher() {
  static ProgramLauncher launcher = DefaultLauncher;
  return launcher;
}

// Only `text` is folded, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The address as a log can show it: bytes outside printable ASCII escaped, long ones cut.
std::string Printable(std::string_view url) {
  constexpr size_t Shown = 200;
  std::string out = "'";
  for (size_t i = 0; i < url.size() && i < Shown; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    // The quote and backslash are escaped too, so the end of the quoted text stays unambiguous; a
    // newline shows as \x0a.
    if (c < 0x20 || c >= 0x7f || c == '\'' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (url.size() > Shown) out += "...";
  return out + "'";
}

}  // namespace

bool IsOpenableUrl(std::string_view url, std::string* reason) {
  auto fail = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  size_t rest;
  if (StartsWithNoCase(url, "https://")) {
    rest = 8;
  } else if (StartsWithNoCase(url, "http://")) {
    rest = 7;
  } else {
    return fail("only http and https addresses are opened");
  }
  if (url.size() > MaxUrlLength) return fail("address too long");
  if (rest == url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return fail("no host");
  for (char ch : url) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test below; as
    // unsigned they pass.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return fail("spaces and control characters are not allowed");
  }
  return true;
}

bool OpenUrl(std::string_view url) { return OpenUrl(url, Launcher()); }

bool OpenUrl(std::string_view url, const ProgramLauncher& launcher) {
  std::string reason;
  if (!IsOpenableUrl(url, &reason)) {
    Log::Warning("OpenUrl: refused " + Printable(url) + ": " + reason);
    return false;
  }
  if (!launcher) return false;
  return launcher({Opener, std::string(url)});
}

ProgramLauncher SetUrlLauncher(ProgramLauncher launcher) {
  // The moved-from launcher is left in an unspecified state, so the next line must assign a new
  // one.
  ProgramLauncher previous = std::move(Launcher());
  Launcher() = launcher ? std::move(launcher) : ProgramLauncher(DefaultLauncher);
  return previous;
}

}  // namespace airlift
