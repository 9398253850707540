/*
 * Works out one folder and makes sure it exists. Choose takes the first usable candidate and
 * creates nothing; ResolveDataDirectory makes that choice absolute, creates it and puts any
 * failure into the result as text; DataDirectory logs that text and still returns the path.
 */
#include "engine/platform/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "engine/core/log.h"

namespace airlift {
namespace {

std::optional<std::filesystem::path> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> AccountHome() {
  // sysconf answers -1 when it has no figure to suggest, hence the fixed fallback size.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives a zero return and a null `found`, so both are tested. The
  // entry's strings lie inside `buffer`, so the home folder has to be copied into a path before
  // returning.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> Choose(const std::optional<std::filesystem::path>& override) {
  if (override && !override->empty()) return *override;
  if (auto own = Variable("AIRLIFT_DATA_DIR")) return *own;
  if (auto xdg = Variable("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return *xdg / "airlift";
  auto home = Variable("HOME");
  if (!home) home = AccountHome();
  if (home) return *home / ".local" / "share" / "airlift";
  return std::nullopt;
}

}  // namespace

DataDirectoryResult ResolveDataDirectory(const std::optional<std::filesystem::path>& override) {
  DataDirectoryResult result;
  std::optional<std::filesystem::path> chosen = Choose(override);
  if (!chosen) {
    result.error = "no data directory: set AIRLIFT_DATA_DIR or HOME, or pass --data-dir";
    return result;
  }
  std::error_code error;
  result.path = std::filesystem::absolute(*chosen, error).lexically_normal();
  // Drops a trailing slash: "/data/x/" has an empty file name and becomes "/data/x". The root "/"
  // has no relative part and stays as it is.
  if (!result.path.has_filename() && result.path.has_relative_path()) result.path = result.path.parent_path();
  if (error) {
    result.path = *chosen;
    result.error = "data directory '" + chosen->string() + "': " + error.message();
    return result;
  }
  std::filesystem::create_directories(result.path, error);
  if (!std::filesystem::is_directory(result.path)) {
    result.error = "cannot create data directory '" + result.path.string() +
                   "': " + (error ? error.message() : std::string("not a directory"));
  }
  return result;
}

std::filesystem::path DataDirectory() {
  DataDirectoryResult result = ResolveDataDirectory();
  if (!result.Ok()) Log::Warning(result.error);
  return result.path;
}

}  // namespace airlift
